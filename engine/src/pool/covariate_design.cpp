// Reading the covariate on the studies: which are left out, its kind, its
// levels and the baseline.
#include <algorithm>
#include <map>
#include <set>

#include "covariate_internal.h"
#include "kelvara/csv.h"
#include "kelvara/number_format.h"

namespace kelvara::covariate_detail {

namespace {

// Reads each study's covariate value and builds the Plan the covariate analysis runs on. MakePlan
// leaves out studies without a value, decides between continuous and categorical, and checks the
// options against that kind. It then finds the levels from usable studies, optionally keeps only
// ids that report every level, places the baseline, and finally fills the per-pooled-study arrays.
// A failure returns a Plan whose error and errorStatus the caller checks: statuses 2 and 3 come
// from the inputs and options, and 5 from values that cannot be analysed.
std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

Plan Failed(std::string error, int status) {
    Plan plan;
    plan.error = std::move(error);
    plan.errorStatus = status;
    return plan;
}

std::string StudyLabel(const PoolStudy& s) {
    return s.id.empty() ? "line " + std::to_string(s.line) : s.id;
}

// Keeps only the ids that report every level, the other rows left out.
void KeepDirectComparison(Plan& plan, const CovariateOptions& options) {
    // Maps each id to the set of values its usable rows report. Rows without an id all share the
    // empty id.
    std::map<std::string, std::set<std::string>> seen;
    for (std::size_t i = 0; i < plan.kept.size(); ++i) {
        if (Usable(plan.kept[i])) {
            seen[plan.kept[i].id].insert(plan.keptValues[i]);
        }
    }
    const std::set<std::string> all(plan.levels.begin(), plan.levels.end());
    std::vector<PoolStudy> kept;
    std::vector<std::string> values;
    for (std::size_t i = 0; i < plan.kept.size(); ++i) {
        const PoolStudy& s = plan.kept[i];
        // A row stays only when its id's set equals the full level set, and this also keeps that
        // id's unusable rows. With levels {A, B}, an id that reports only A loses all its rows.
        if (seen[s.id] == all) {
            kept.push_back(s);
            values.push_back(plan.keptValues[i]);
        } else {
            plan.excluded.push_back({s.line, s.id,
                                     "not every level of " + Quoted(options.name) +
                                         " is reported under this id (a direct comparison "
                                         "keeps only the studies with every level)"});
        }
    }
    plan.kept = std::move(kept);
    plan.keptValues = std::move(values);
}

// The levels in the order the usable studies show them; an error when a
// level has no usable study.
bool FindLevels(Plan& plan, const CovariateOptions& options) {
    // levels gets each value the first time a usable row shows it, while all gets every value,
    // usable or not.
    std::vector<std::string> all;
    for (std::size_t i = 0; i < plan.kept.size(); ++i) {
        const std::string& v = plan.keptValues[i];
        if (Usable(plan.kept[i]) && std::find(plan.levels.begin(), plan.levels.end(), v) ==
                                        plan.levels.end()) {
            plan.levels.push_back(v);
        }
        if (std::find(all.begin(), all.end(), v) == all.end()) {
            all.push_back(v);
        }
    }
    // A value seen only on unusable rows would have no pooled study, so it fails with status 5.
    for (const std::string& v : all) {
        if (std::find(plan.levels.begin(), plan.levels.end(), v) == plan.levels.end()) {
            plan.error = "the level " + Quoted(v) + " of " + Quoted(options.name) +
                         " has no usable study: none has both a diseased and a non-diseased";
            plan.errorStatus = 5;
            return false;
        }
    }
    return true;
}

// Each pooled study's place among the levels, or its number.
bool ReadPooledValues(Plan& plan, const CovariateOptions& options) {
    // Only usable rows enter the arrays, so counts, pooledValues, names and levelOf or numbers
    // each hold one entry per pooled study, in kept order.
    for (std::size_t i = 0; i < plan.kept.size(); ++i) {
        const PoolStudy& s = plan.kept[i];
        if (!Usable(s)) {
            continue;
        }
        const std::string& v = plan.keptValues[i];
        plan.counts.push_back({s.a, s.b, s.c, s.d});
        plan.pooledValues.push_back(v);
        plan.names.push_back(StudyLabel(s));
        if (plan.kind == CovariateKind::Continuous) {
            plan.numbers.push_back(TextToNumber(v));
        } else {
            // The value's index in levels. FindLevels has already made sure every usable row's
            // value is there.
            plan.levelOf.push_back(static_cast<std::size_t>(
                std::find(plan.levels.begin(), plan.levels.end(), v) - plan.levels.begin()));
        }
    }
    if (plan.kind == CovariateKind::Continuous && !plan.numbers.empty()) {
        const auto [low, high] = std::minmax_element(plan.numbers.begin(), plan.numbers.end());
        // When all the values are equal, the plan fails with status 5. The error is left in plan,
        // where the caller sees it.
        if (*low == *high) {
            plan.error = "the covariate " + Quoted(options.name) + " has one value only (" +
                         plan.pooledValues.front() +
                         ") in the studies pooled: there is nothing to regress on";
            plan.errorStatus = 5;
            return false;
        }
    }
    return true;
}

}  // namespace

bool Usable(const PoolStudy& s) {
    // Requires a + c > 0 (at least one diseased) and b + d > 0 (at least one non-diseased).
    return s.a + s.c > 0 && s.b + s.d > 0;
}

Plan MakePlan(std::span<const PoolStudy> studies, std::span<const std::string> values,
              const CovariateOptions& options) {
    if (values.size() != studies.size()) {
        return Failed("each study needs its value of the covariate", 2);
    }
    Plan plan;
    bool allNumbers = true;
    for (std::size_t i = 0; i < studies.size(); ++i) {
        const std::string value(TrimBlanks(values[i]));
        // A value that is blank after trimming leaves the study out, recorded as an exclusion.
        if (value.empty()) {
            plan.excluded.push_back({studies[i].line, studies[i].id,
                                     "no value of " + Quoted(options.name)});
            continue;
        }
        // allNumbers stays true only if every non-blank value is a decimal number.
        allNumbers = allNumbers && IsDecimalNumber(value);
        plan.kept.push_back(studies[i]);
        plan.keptValues.push_back(value);
    }
    // A continuous covariate needs all values to be numbers, no categorical option and at least
    // one kept study. With the categorical option, numeric codes become labels.
    plan.kind = allNumbers && !options.categorical && !plan.kept.empty()
                    ? CovariateKind::Continuous
                    : CovariateKind::Categorical;
    if (plan.kind == CovariateKind::Continuous &&
        (options.baseline || options.separate || options.comparative)) {
        return Failed("the covariate " + Quoted(options.name) +
                          " is continuous: --baseline, --separate and --comparative need a "
                          "categorical one (--categorical reads its numbers as labels)",
                      2);
    }
    if (plan.kind == CovariateKind::Categorical) {
        // The baseline is looked for among all kept values, usable or not. If it is absent, the
        // plan fails with status 3.
        if (options.baseline &&
            std::find(plan.keptValues.begin(), plan.keptValues.end(), *options.baseline) ==
                plan.keptValues.end()) {
            return Failed("no level of " + Quoted(options.name) + " is " +
                              Quoted(*options.baseline) + " (--baseline)",
                          3);
        }
        if (!FindLevels(plan, options)) {
            return plan;
        }
        if (options.comparative) {
            // The levels again, in the order of the studies kept.
            KeepDirectComparison(plan, options);
            // Levels are found again, because the rows left out can change the order in which
            // values first appear.
            plan.levels.clear();
            FindLevels(plan, options);
        }
        // Without a baseline option, baseline stays 0, which is the first level in study order.
        if (options.baseline) {
            plan.baseline = static_cast<std::size_t>(
                std::find(plan.levels.begin(), plan.levels.end(), *options.baseline) -
                plan.levels.begin());
        }
    }
    // Sorted by line here. PoolWithCovariate later merges these exclusions with the pooling's and
    // sorts them again.
    std::sort(plan.excluded.begin(), plan.excluded.end(),
              [](const PoolExclusion& a, const PoolExclusion& b) { return a.line < b.line; });
    ReadPooledValues(plan, options);
    return plan;
}

}  // namespace kelvara::covariate_detail
