// Fuzzes the pooling of studies: a CSV of studies through the reading of
// --pool, the pooling, its JSON and both of its drawings, asserting what
// must hold whatever the studies are.
//
// The first byte chooses the options: bit 0 the model (GLMM or bivariate
// normal), bits 1-2 the level (95%, 90%, 99%, 50%), bits 3-5 the proportion
// method of the studies' intervals, bit 6 the covariate (below). The GLMM
// has 3 nodes, which is fast, or the default on two studies. With bit 7 set, the rest
// are counts, not text: each five bytes a study (a, b, c, d from a byte each, scaled by a power of
// ten from the fifth), written as CSV by StudiesCsvText and read back, which must give the same
// studies; otherwise the rest is the CSV itself. At most 6 studies are pooled, leave-one-out only
// up to three: small inputs keep the fits under the sanitizers fast enough to explore.
//
// With bit 6 set, up to five studies are then pooled again with a covariate
// made from their counts (the GLMM with 3 nodes): labels of up to three levels when
// their number is even, numbers when odd; with --separate when the first
// study's a is odd; and both its plots are drawn.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/intervals.h"
#include "kelvara/json_reader.h"
#include "kelvara/pool.h"
#include "kelvara/pool_covariate.h"
#include "kelvara/pool_svg.h"
#include "kelvara/study_csv.h"
#include "value_forms.h"

namespace {

using kelvara::JsonValue;
using kelvara::fuzz::Quoted;

constexpr std::size_t kMostStudies = 6;
constexpr std::size_t kMostWithCovariate = 5;
constexpr std::size_t kMostWithDefaultNodes = 2;
constexpr std::size_t kMostLeftOut = 3;
constexpr int kFewNodes = 3;
constexpr double kLevels[] = {0.95, 0.9, 0.99, 0.5};

// Studies from bytes: five bytes each, the counts scaled by 10^(e % 7).
std::vector<kelvara::PoolStudy> StudiesOfBytes(std::string_view bytes) {
    std::vector<kelvara::PoolStudy> studies;
    for (std::size_t at = 0; at + 5 <= bytes.size() && studies.size() < kMostStudies; at += 5) {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
        const double scale = std::pow(10.0, byte(4) % 7);
        studies.push_back(
            {static_cast<int>(studies.size()) + 2,
             "s" + std::to_string(studies.size() + 1) + (byte(4) > 200 ? "\"<&>," : ""),
             byte(0) * scale, byte(1) * scale, byte(2) * scale, byte(3) * scale});
    }
    return studies;
}

std::string Describe(const kelvara::PoolStudy& s) {
    return Quoted(s.id) + " " + std::to_string(s.a) + "," + std::to_string(s.b) + "," +
           std::to_string(s.c) + "," + std::to_string(s.d);
}

bool IsNumber(const JsonValue* v) {
    return v != nullptr && v->type == JsonValue::Type::Number;
}

// An {"estimate", "lower", "upper"} object: a limit that is a number is on
// its side of the estimate, which is then a number too (a limit that is not,
// null, is not defined or infinite); a proportion's numbers are within
// [0, 1], a ratio's not below 0.
void CheckEstimate(const JsonValue* e, const std::string& where, bool proportion) {
    KELVARA_REQUIRE(e != nullptr && e->type == JsonValue::Type::Object, where + " is missing");
    const JsonValue* estimate = e->Find("estimate");
    const JsonValue* lower = e->Find("lower");
    const JsonValue* upper = e->Find("upper");
    KELVARA_REQUIRE(estimate && lower && upper, where + " lacks a member");
    if (!IsNumber(estimate)) {
        KELVARA_REQUIRE(!IsNumber(lower) && !IsNumber(upper),
                        where + " has a limit without its estimate");
        return;
    }
    const double value = estimate->number;
    KELVARA_REQUIRE(!IsNumber(lower) || lower->number <= value,
                    where + ": the lower limit " + std::to_string(lower->number) +
                        " is above the estimate " + std::to_string(value));
    KELVARA_REQUIRE(!IsNumber(upper) || value <= upper->number,
                    where + ": the upper limit " + std::to_string(upper->number) +
                        " is below the estimate " + std::to_string(value));
    const double low = IsNumber(lower) ? lower->number : value;
    const double high = IsNumber(upper) ? upper->number : value;
    KELVARA_REQUIRE(low >= 0 && (!proportion || high <= 1), where + " is outside its range");
}

void CheckJson(const kelvara::PoolResult& result, const std::string& text) {
    std::string error;
    const auto json = kelvara::ParseJson(text, error);
    KELVARA_REQUIRE(json.has_value(), "the JSON does not parse: " + error);
    if (!result.ok) {
        KELVARA_REQUIRE(json->Find("error") != nullptr, "a failed pooling's JSON has no error");
        return;
    }
    const JsonValue* studies = json->Find("studies");
    KELVARA_REQUIRE(studies && studies->items.size() == result.studies.size(),
                    "the JSON's studies are not the pooled studies");
    for (const JsonValue& s : studies->items) {
        CheckEstimate(s.Find("sensitivity"), "a study's sensitivity", true);
        CheckEstimate(s.Find("specificity"), "a study's specificity", true);
        KELVARA_REQUIRE(IsNumber(s.Find("sensitivity")->Find("estimate")) &&
                            IsNumber(s.Find("specificity")->Find("estimate")),
                        "a pooled study's proportions are defined");
    }
    const JsonValue* pooled = json->Find("pooled");
    KELVARA_REQUIRE(pooled != nullptr, "no pooled estimates");
    for (const char* name : {"sensitivity", "specificity"}) {
        CheckEstimate(pooled->Find(name), std::string("the pooled ") + name, true);
        KELVARA_REQUIRE(IsNumber(pooled->Find(name)->Find("estimate")),
                        std::string("the pooled ") + name + " is not defined");
    }
    for (const char* name : {"lrPositive", "lrNegative", "dor"}) {
        CheckEstimate(pooled->Find(name), std::string("the pooled ") + name, false);
    }
    for (const char* name : {"tau2Sensitivity", "tau2Specificity"}) {
        const JsonValue* v = pooled->Find(name);
        KELVARA_REQUIRE(!IsNumber(v) || v->number >= 0, std::string(name) + " is negative");
    }
    const JsonValue* rho = pooled->Find("rho");
    KELVARA_REQUIRE(!IsNumber(rho) || std::fabs(rho->number) <= 1, "rho is outside [-1, 1]");
    const JsonValue* univariate = json->Find("univariate");
    KELVARA_REQUIRE(univariate != nullptr, "no univariate pooling");
    for (const char* name : {"dor", "lrPositive", "lrNegative"}) {
        const JsonValue* u = univariate->Find(name);
        CheckEstimate(u, std::string("the univariate ") + name, false);
        const JsonValue* qP = u->Find("qP");
        const JsonValue* i2 = u->Find("i2");
        KELVARA_REQUIRE(!IsNumber(qP) || (qP->number >= 0 && qP->number <= 1), "Q's p is off");
        KELVARA_REQUIRE(!IsNumber(i2) || (i2->number >= 0 && i2->number <= 100), "I^2 is off");
    }
    if (const JsonValue* loo = json->Find("leaveOneOut")) {
        for (const JsonValue& l : loo->items) {
            CheckEstimate(l.Find("sensitivity"), "a leave-one-out sensitivity", true);
            CheckEstimate(l.Find("specificity"), "a leave-one-out specificity", true);
        }
    }
}

// Well-formed UTF-8 without the control characters that XML cannot hold.
bool IsXmlText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r') {
            return false;
        }
        if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// A whole <svg> element, valid text, and no "nan" or "inf" in any
// attribute's value.
void CheckSvg(const std::string& svg, const std::string& what) {
    KELVARA_REQUIRE(svg.starts_with("<svg ") && svg.ends_with("</svg>"),
                    what + " is not one <svg> element");
    KELVARA_REQUIRE(svg.find("<title id=") != std::string::npos, what + " has no title");
    KELVARA_REQUIRE(IsXmlText(svg), what + " is not valid text for XML");
    for (std::size_t at = svg.find("=\""); at != std::string::npos; at = svg.find("=\"", at)) {
        const std::size_t end = svg.find('"', at + 2);
        KELVARA_REQUIRE(end != std::string::npos, what + " has an unclosed attribute");
        std::string value = svg.substr(at + 2, end - at - 2);
        for (char& ch : value) {
            ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        }
        KELVARA_REQUIRE(
            value.find("nan") == std::string::npos && value.find("inf") == std::string::npos,
            what + " has an attribute that is not finite: " + Quoted(value));
        at = end + 1;
    }
}

// A p-value, a statistic and its degrees of freedom, where defined, are in
// range.
void CheckTest(const kelvara::CovariateTest& t) {
    KELVARA_REQUIRE(std::isnan(t.statistic) || t.statistic >= 0, "a negative statistic");
    KELVARA_REQUIRE(std::isnan(t.p) || (t.p >= 0 && t.p <= 1), "a p outside [0, 1]");
    KELVARA_REQUIRE(t.df >= 1, "a test without degrees of freedom");
}

void CheckCovariate(const std::vector<kelvara::PoolStudy>& studies, kelvara::PoolOptions options) {
    if (studies.size() > kMostWithCovariate) {
        return;
    }
    options.quadratureNodes = kFewNodes;
    std::vector<std::string> values;
    const bool labels = studies.size() % 2 == 0;
    for (const kelvara::PoolStudy& s : studies) {
        const auto n = static_cast<long long>(std::fmod(s.a + 2 * s.d, 1e9));
        values.push_back(labels ? "L" + std::to_string(n % 3) : std::to_string(n % 5));
    }
    kelvara::CovariateOptions covariate{"g"};
    covariate.separate = labels && !studies.empty() && std::fmod(studies[0].a, 2) == 1;
    const kelvara::CovariateResult r =
        kelvara::PoolWithCovariate(studies, values, options, covariate);
    KELVARA_REQUIRE(r.ok == r.error.empty(), "a covariate result is ok exactly without an error");
    KELVARA_REQUIRE(r.ok || r.errorStatus == 5 || r.errorStatus == 2,
                    "a covariate error with status " + std::to_string(r.errorStatus));
    std::string error;
    const auto json = kelvara::ParseJson(kelvara::CovariateJson(r), error);
    KELVARA_REQUIRE(json.has_value(), "the covariate's JSON does not parse: " + error);
    CheckSvg(kelvara::CovariateForestSvg(r), "the forest plot by the covariate");
    CheckSvg(kelvara::CovariateSrocSvg(r), "the SROC plot by the covariate");
    if (!r.ok) {
        return;
    }
    const JsonValue* levels = json->Find("covariate")->Find("levels");
    KELVARA_REQUIRE(levels != nullptr && levels->items.size() == r.levels.size(),
                    "the JSON's levels are not the levels");
    for (const JsonValue& level : levels->items) {
        if (const JsonValue* pooled = level.Find("pooled")) {
            CheckEstimate(pooled->Find("sensitivity"), "a level's sensitivity", true);
            CheckEstimate(pooled->Find("specificity"), "a level's specificity", true);
        }
    }
    for (const kelvara::CovariateComparison& c : r.comparisons) {
        for (const double p : {c.logitSensitivityDifference.p, c.logitSpecificityDifference.p}) {
            KELVARA_REQUIRE(std::isnan(p) || (p >= 0 && p <= 1), "a comparison's p is off");
        }
    }
    if (r.tests) {
        CheckTest(r.tests->both);
        CheckTest(r.tests->sensitivity);
        CheckTest(r.tests->specificity);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto choice = static_cast<unsigned char>(data[0]);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::vector<kelvara::PoolStudy> studies;
    if ((choice & 0x80) != 0) {
        studies = StudiesOfBytes(rest);
        const kelvara::StudiesCsv back = kelvara::ReadStudiesCsv(kelvara::StudiesCsvText(studies));
        KELVARA_REQUIRE(back.bad.empty() && back.studies.size() == studies.size(),
                        "the studies' CSV does not read back whole");
        for (std::size_t i = 0; i < studies.size(); ++i) {
            const kelvara::PoolStudy& s = studies[i];
            const kelvara::PoolStudy& r = back.studies[i];
            KELVARA_REQUIRE(r.id == s.id && r.a == s.a && r.b == s.b && r.c == s.c && r.d == s.d,
                            "study " + Describe(s) + " reads back as " + Describe(r));
        }
    } else {
        kelvara::StudiesCsv read = kelvara::ReadStudiesCsv(rest);
        for (const kelvara::StudyRowError& bad : read.bad) {
            KELVARA_REQUIRE(bad.line > 0 && !bad.message.empty(), "a bad row without its line");
        }
        studies = std::move(read.studies);
        if (studies.size() > kMostStudies) {
            studies.resize(kMostStudies);
        }
    }

    kelvara::PoolOptions options;
    options.model = (choice & 1) != 0 ? kelvara::PoolModel::Reitsma : kelvara::PoolModel::Glmm;
    options.intervals.level = kLevels[(choice >> 1) & 3];
    const std::size_t methods = std::size(kelvara::kProportionMethods);
    options.intervals.method = kelvara::kProportionMethods[((choice >> 3) & 7) % methods].method;
    if (studies.size() > kMostWithDefaultNodes) {
        options.quadratureNodes = kFewNodes;
    }
    options.leaveOneOut = studies.size() <= kMostLeftOut;

    const kelvara::PoolResult result = kelvara::PoolStudies(studies, options);
    KELVARA_REQUIRE(result.ok == result.error.empty(), "a result is ok exactly without an error");
    if (result.ok) {
        KELVARA_REQUIRE(result.studies.size() + result.excluded.size() == studies.size(),
                        "a study is neither pooled nor left out");
        KELVARA_REQUIRE(result.studies.size() >= 2, "fewer than two studies pooled");
    }
    CheckJson(result, kelvara::PoolJson(result));
    const std::string forest = kelvara::PoolForestSvg(result);
    CheckSvg(forest, "the forest plot");
    CheckSvg(kelvara::PoolSrocSvg(result), "the SROC plot");
    KELVARA_REQUIRE(kelvara::PoolForestSvg(result) == forest, "the forest plot differs twice");
    if ((choice & 0x40) != 0) {
        options.leaveOneOut = false;
        CheckCovariate(studies, options);
    }
    return 0;
}
