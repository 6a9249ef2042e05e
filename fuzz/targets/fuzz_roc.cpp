// Fuzzes the ROC analysis: a patients' CSV through its reader, the analysis
// of every test, its report and its JSON, asserting what must hold whatever
// the patients are: the area in [0, 1] (and equal to the count over every
// pair when there are few), variances not negative, sensitivity falling and
// specificity rising along the criteria, Youden's cut-offs the best found
// by trying each criterion, and no NaN or infinity shown.
//
// The first byte chooses the options: bit 0 the lower direction, bits 1-2
// the level (95%, 90%, 99%, 50%), bit 3 the criterion table, bit 4 a
// partial area (bit 5: of sensitivity), bit 6 a prevalence. With bit 7 set
// the rest are patients, not text: each two bytes a patient (the value from
// the first, scaled by the low bits of the second; bit 7 of the second the
// reference, a value of 255 missing); otherwise the rest is the CSV itself.
//
// The comparisons: the patients of bytes get a second test (bits 3-6 of the
// second byte, heavily tied) and a group (bits 3-4); a CSV whose header has a
// column "group" is read with it as the group column. Every correlation of
// two areas is in [-1, 1], every variance and standard error >= 0, every p in
// [0, 1] and Holm's p never below the pair's own.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/json_reader.h"
#include "kelvara/roc.h"
#include "value_forms.h"

namespace {

using kelvara::fuzz::Quoted;

constexpr double kLevels[] = {0.95, 0.9, 0.99, 0.5};
constexpr std::size_t kMostPatients = 4000;
constexpr double kScales[] = {1, 1e-3, 1e300, -1, 0.5, 1e-300, 7, -1e-5};

kelvara::RocData PatientsOfBytes(std::string_view bytes) {
    kelvara::RocData data;
    data.tests.push_back({"x", {}});
    for (std::size_t at = 0; at + 2 <= bytes.size() && data.diseased.size() < kMostPatients;
         at += 2) {
        const auto value = static_cast<unsigned char>(bytes[at]);
        const auto flags = static_cast<unsigned char>(bytes[at + 1]);
        data.diseased.push_back((flags & 0x80) != 0 ? 1 : 0);
        data.tests[0].values.push_back(value == 255 ? std::nan("")
                                                    : (value - 100) * kScales[flags & 7]);
    }
    return data;
}

// A second test and four groups from the same bytes.
void AddTestAndGroups(kelvara::RocData& data, std::string_view bytes) {
    data.tests.push_back({"y", {}});
    for (std::size_t i = 0; i < data.diseased.size(); ++i) {
        const auto flags = static_cast<unsigned char>(bytes[2 * i + 1]);
        data.tests[1].values.push_back((flags >> 3) & 15);
        const std::string label = "g" + std::to_string((flags >> 3) & 3);
        const auto known = std::find(data.groups.begin(), data.groups.end(), label);
        data.group.push_back(static_cast<std::uint32_t>(known - data.groups.begin()));
        if (known == data.groups.end()) {
            data.groups.push_back(label);
        }
    }
}

bool InUnit(std::optional<double> p) {
    return !p || (*p >= 0 && *p <= 1);
}

void CheckComparisons(const kelvara::RocResult& result) {
    if (result.comparison) {
        for (const kelvara::RocPairComparison& pair : result.comparison->pairs) {
            const kelvara::RocAreaDifference& d = pair.difference;
            KELVARA_REQUIRE(!pair.correlation || std::abs(*pair.correlation) <= 1,
                            "a correlation of two areas outside [-1, 1]");
            KELVARA_REQUIRE(!d.se || *d.se >= 0, "a negative SE of a difference");
            KELVARA_REQUIRE(InUnit(d.p) && InUnit(d.pHolm) && (!d.pHolm || *d.pHolm >= *d.p),
                            "a pair's p or Holm's p out of order");
            KELVARA_REQUIRE(d.z || !pair.note.empty(), "a pair without z and without a note");
        }
        if (const auto& g = result.comparison->global; g) {
            KELVARA_REQUIRE(!g->chi2 || (*g->chi2 >= 0 && g->df >= 1 &&
                                         g->df < static_cast<int>(result.tests.size())),
                            "the global test's chi-squared or degrees of freedom");
            KELVARA_REQUIRE(InUnit(g->p) && (g->chi2 || !g->note.empty()),
                            "the global test's p, or no note");
        }
    }
    for (const kelvara::RocGroupComparison& g : result.groups) {
        for (const kelvara::RocGroupArea& a : g.areas) {
            KELVARA_REQUIRE(!a.auc || (*a.auc >= 0 && *a.auc <= 1), "a group's area");
            KELVARA_REQUIRE(!a.se || *a.se >= 0, "a group's negative SE");
            KELVARA_REQUIRE(a.auc || !a.note.empty(), "a group without an area or a note");
        }
        for (const kelvara::RocGroupDifference& d : g.comparisons) {
            KELVARA_REQUIRE(!d.se || *d.se >= 0, "a negative SE between groups");
            KELVARA_REQUIRE(InUnit(d.p), "a p between groups outside [0, 1]");
        }
    }
}

// The area over every pair, for few patients.
double PairArea(const kelvara::RocTestResult& t) {
    double sum = 0;
    const bool lower = t.direction == kelvara::RocDirection::Lower;
    for (const double x : t.diseasedValues) {
        for (const double y : t.nonDiseasedValues) {
            const double a = lower ? -x : x;
            const double b = lower ? -y : y;
            sum += a > b ? 1 : a == b ? 0.5 : 0;
        }
    }
    return sum / static_cast<double>(t.diseasedValues.size() * t.nonDiseasedValues.size());
}

void CheckTest(const kelvara::RocTestResult& t) {
    const std::string where = "test " + Quoted(t.name);
    const kelvara::RocAuc& auc = t.auc;
    KELVARA_REQUIRE(auc.estimate >= 0 && auc.estimate <= 1, where + ": area outside [0, 1]");
    KELVARA_REQUIRE(!(auc.varianceDiseased < 0) && !(auc.varianceNonDiseased < 0),
                    where + ": a negative variance");
    KELVARA_REQUIRE(!(auc.se < 0) && auc.hanleyMcNeilSe >= 0, where + ": a negative SE");
    if (!std::isnan(auc.lower)) {
        KELVARA_REQUIRE(auc.lower <= auc.estimate + 1e-15 && auc.estimate <= auc.upper + 1e-15 &&
                            auc.lower >= 0 && auc.upper <= 1,
                        where + ": the area's interval");
    }
    if (t.diseasedValues.size() * t.nonDiseasedValues.size() <= 250000) {
        KELVARA_REQUIRE(std::abs(PairArea(t) - auc.estimate) < 1e-12,
                        where + ": the area differs from the pairs' count");
    }
    const std::vector<kelvara::RocCurvePoint> curve = kelvara::RocCurve(t);
    KELVARA_REQUIRE(!curve.empty() && curve[0].tp == t.diseased && curve[0].fp == t.nonDiseased,
                    where + ": the first criterion does not call everyone positive");
    std::int64_t bestJ = -1;
    for (std::size_t i = 0; i < curve.size(); ++i) {
        if (i > 0) {
            KELVARA_REQUIRE(curve[i].tp <= curve[i - 1].tp && curve[i].fp <= curve[i - 1].fp &&
                                (curve[i].tp < curve[i - 1].tp || curve[i].fp < curve[i - 1].fp),
                            where + ": sensitivity rises or specificity falls along the criteria");
        }
        bestJ = std::max(bestJ, curve[i].tp * t.nonDiseased +
                                    (t.nonDiseased - curve[i].fp) * t.diseased);
    }
    KELVARA_REQUIRE(!t.youden.empty(), where + ": no Youden cut-off");
    for (const kelvara::RocCutoff& c : t.youden) {
        KELVARA_REQUIRE(c.counts.a * t.nonDiseased + c.counts.d * t.diseased == bestJ,
                        where + ": a Youden cut-off that is not the best");
    }
    if (t.partial && !std::isnan(t.partial->standardized)) {
        KELVARA_REQUIRE(t.partial->estimate >= -1e-15 &&
                            t.partial->estimate <= t.partial->range.to - t.partial->range.from + 1e-12,
                        where + ": the partial area outside its band");
    }
}

void CheckOutput(const kelvara::RocResult& result) {
    const std::string json = kelvara::RocJson(result);
    std::string error;
    KELVARA_REQUIRE(kelvara::ParseJson(json, error).has_value(), "the JSON does not parse: " + error);
    // The strict reader takes no NaN or Infinity; the text is searched
    // where no test's name could hold the letters.
    if (!result.ok) {
        return;  // the error names the test
    }
    for (const kelvara::RocTestResult& t : result.tests) {
        for (const char ch : t.name) {
            if (std::string_view("nNaAiIfF").find(ch) != std::string_view::npos) {
                return;
            }
        }
    }
    const std::string text = kelvara::RocReportText(result, "\n");
    for (const std::string_view bad : {"nan", "NaN", "inf", "Inf"}) {
        // The text says "infinite" in words; never "inf" or "Inf" alone.
        for (std::size_t at = text.find(bad); at != std::string::npos; at = text.find(bad, at + 1)) {
            KELVARA_REQUIRE(text.compare(at, 8, "infinite") == 0,
                            "the text shows " + std::string(bad));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    kelvara::RocOptions options;
    options.direction =
        (choice & 1) != 0 ? kelvara::RocDirection::Lower : kelvara::RocDirection::Higher;
    options.intervals.level = kLevels[(choice >> 1) & 3];
    options.criteria = (choice & 8) != 0;
    if ((choice & 16) != 0) {
        options.partial = kelvara::RocPartialRange{(choice & 32) != 0
                                                       ? kelvara::RocPartialFocus::Sensitivity
                                                       : kelvara::RocPartialFocus::Specificity,
                                                   0.8, 1};
    }
    if ((choice & 64) != 0) {
        options.prevalence = 0.15;
    }
    std::optional<kelvara::RocData> patients;
    if ((choice & 128) != 0) {
        patients = PatientsOfBytes(rest);
        AddTestAndGroups(*patients, rest);
    } else {
        if (rest.size() > 20000) {
            return 0;
        }
        kelvara::RocReadOptions read;
        const std::string_view header = rest.substr(0, rest.find('\n'));
        if (header.find(",group") != std::string_view::npos) {
            read.group = "group";
        }
        const kelvara::RocCsv csv = kelvara::ReadRocCsv(rest, read);
        KELVARA_REQUIRE(csv.data.has_value() == csv.errors.empty(),
                        "data read and errors reported at once");
        for (const kelvara::RocReadError& e : csv.errors) {
            KELVARA_REQUIRE(e.line >= 1 && !e.message.empty(), "an error without line or text");
        }
        patients = csv.data;
    }
    if (!patients) {
        return 0;
    }
    const kelvara::RocResult result = kelvara::AnalyseRoc(*patients, options);
    if (result.ok) {
        for (const kelvara::RocTestResult& t : result.tests) {
            CheckTest(t);
        }
        CheckComparisons(result);
    } else {
        KELVARA_REQUIRE(!result.error.empty(), "not analysed without a reason");
    }
    CheckOutput(result);
    return 0;
}
