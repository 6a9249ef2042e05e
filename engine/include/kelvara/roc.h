// ROC analysis of measured tests: from each patient's value and reference
// standard to the empirical ROC curve, its area with DeLong's and Hanley and
// McNeil's standard errors, the partial area, the optimal cut-offs, the 2 x 2
// table at a chosen cut-off and the likelihood ratios of bands of results.
// Plain C++, no Qt.
//
// The input is a CSV with one row per patient and a header line: one column
// is the reference standard, the others are tests (a column named "id", in
// any case, is an identifier). RocCsvReader reads it line by line (so that a
// file of millions of patients need not be held as text), RocData holds the
// columns, AnalyseRoc computes each test, and the report, JSON and the page's
// request are written from the RocResult.
//
// Memory: RocData keeps 8 bytes per patient and test (a double, not-a-number
// for a missing value) and 1 byte per patient for the reference. A test's
// result keeps its values sorted within each group (8 bytes per patient);
// the curve and the criterion table are formed from them on demand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/intervals.h"
#include "kelvara/result_table.h"
#include "kelvara/roc_compare.h"

namespace kelvara {

// ---------------------------------------------------------------------------
// Options.

// Which results suggest the disorder: Higher, a value at or above the
// cut-off is positive (criterion "≥ v"); Lower, at or below it ("≤ v").
enum class RocDirection : std::uint8_t { Higher, Lower };
// "higher", "lower"; and back (nothing for any other text).
std::string_view RocDirectionName(RocDirection direction);
std::optional<RocDirection> ParseRocDirection(std::string_view text);

// How the area's interval is formed: DeLong, AUC +/- z SE kept within
// [0, 1]; Logit, DeLong's SE on the logit scale (Pepe 2003), never outside
// (0, 1); HanleyMcNeil, AUC +/- z SE with Hanley and McNeil's (1982) SE.
enum class RocAucInterval : std::uint8_t { DeLong, Logit, HanleyMcNeil };
// "delong", "logit", "hanley-mcneil"; and back.
std::string_view RocAucIntervalName(RocAucInterval method);
std::optional<RocAucInterval> ParseRocAucInterval(std::string_view text);

// The range of a partial area: of specificity or of sensitivity, from `from`
// to `to` (0 <= from < to <= 1).
enum class RocPartialFocus : std::uint8_t { Specificity, Sensitivity };
// "specificity", "sensitivity".
std::string_view RocPartialFocusName(RocPartialFocus focus);
struct RocPartialRange {
    RocPartialFocus focus = RocPartialFocus::Specificity;
    double from = 0.8;
    double to = 1;
};
// "specificity:0.8:1" or "sensitivity:0.9:1" (the bounds in either order);
// nothing, with the reason in `error`, for any other text.
std::optional<RocPartialRange> ParseRocPartialRange(std::string_view text, std::string& error);

// The cut points of --bands: "2,5,10", finite decimal numbers, strictly
// increasing after sorting (a point given twice is an error); nothing, with
// the reason in `error`, otherwise.
std::optional<std::vector<double>> ParseRocBands(std::string_view text, std::string& error);

// A per-test option as written: "NAME=VALUE" or a plain "VALUE" for every
// test (the name empty). The name is the text before the last '=' when
// there is one.
struct RocNamedValue {
    std::string name;  // "" for every test
    std::string value;
};
RocNamedValue SplitRocNamedValue(std::string_view text);

// What one test's options say; the name of the test they belong to, or ""
// for every test (the plain forms, allowed when there is one test, and for
// the direction always).
struct RocTestChoice {
    std::string name;
    std::optional<RocDirection> direction;
    std::optional<double> cutoff;         // --cutoff: the 2 x 2 table at this criterion
    std::optional<std::vector<double>> bands;  // --bands: the cut points
};

// How the CSV is read.
struct RocReadOptions {
    std::string reference;           // the reference column; "" the first that is not "id"
    std::string positive;            // the label of the diseased; "" for the values 1 and 0
    std::vector<std::string> tests;  // the tests, in any order; empty: every other column
    // The column that splits the patients into groups (not a test; "" for
    // none): each test's area is compared between the groups.
    std::string group;
};

// How each test is analysed.
struct RocOptions {
    RocDirection direction = RocDirection::Higher;  // of every test not named in `choices`
    std::vector<RocTestChoice> choices;             // per test (or "" for all)
    std::optional<RocPartialRange> partial;
    RocAucInterval aucInterval = RocAucInterval::DeLong;
    // --prevalence P (0 < P < 1) asks for the cost-optimal cut-off; the cost
    // ratio (> 0) is that of a false positive to a false negative.
    std::optional<double> prevalence;
    double costRatio = 1;
    // The level of every interval, and the proportion method of sensitivity
    // and specificity in the criterion table.
    IntervalOptions intervals;
    // A pre-test probability (0 < P < 1) for the bands' post-test
    // probabilities.
    std::optional<double> pretest;
    bool criteria = false;  // keep the criterion table for the report and JSON
};

// Adds one per-test option as written ("lower", "ndka=lower", "0.2",
// "s100b=0.2", "2,5,10", "s100b=2,5,10"). A direction without a name is
// every test's. False, with the reason in `error`, for a value that is not
// valid or an option given twice for the same test.
enum class RocChoiceKind : std::uint8_t { Direction, Cutoff, Bands };
bool AddRocChoice(RocOptions& options, RocChoiceKind kind, std::string_view text,
                  std::string& error);

// ---------------------------------------------------------------------------
// Reading the patients.

struct RocColumn {
    std::string name;
    std::vector<double> values;  // one per patient; not-a-number when missing
};

struct RocData {
    std::string reference;             // the reference column's name
    std::string positive = "1";        // the label of the diseased
    std::string negative = "0";        // the other label
    std::vector<std::uint8_t> diseased;  // one per patient: 1 with the disorder, 0 without
    std::vector<RocColumn> tests;        // in the file's column order
    // With a group column: each patient's group (an index into `groups`, or
    // kRocNoGroup when the field is empty or NA), the groups' labels in the
    // order they first appear.
    std::vector<std::uint32_t> group;
    std::vector<std::string> groups;
};

// A line that is not read: its number (the header is line 1), the column it
// is about ("" for the whole line) and what is wrong, naming the column:
// "cell s100b is not a number: \"abc\"".
struct RocReadError {
    std::size_t line = 0;
    std::string column;
    std::string message;
};
// "line 7: cell s100b is not a number: \"abc\"".
std::string RocReadErrorText(const RocReadError& error);

// Reads the CSV a line at a time. The rules: a blank line is no row; the
// first line that is not blank (it may begin with a UTF-8 byte order mark)
// is the header, whose names must differ (compared as written, "id" in any
// case); every row has as many fields as the header, split by SplitCsvLine;
// the reference is 1/0 (or the positive label and one other label), never
// missing; a test's value is a finite decimal number (IsDecimalNumber,
// blanks around it allowed), or missing: an empty field or exactly "NA".
// A bad line leaves the others to be read, so that all are reported (the
// first kMaxRocReadErrors of them kept); then nothing is analysed.
inline constexpr std::size_t kMaxRocReadErrors = 100;

class RocCsvReader {
public:
    explicit RocCsvReader(RocReadOptions options);

    // The input's size in bytes when known: room for as many patients as it
    // can hold is kept once the header is read (each field takes at least
    // two bytes), so that the columns are not copied as they grow.
    void ExpectBytes(std::uint64_t bytes) { expectedBytes_ = bytes; }
    // One line without its LF or CR LF; `tooLong` when longer than
    // kMaxCsvLine (its text not kept). Lines are numbered from 1 here.
    void AddLine(std::string_view line, bool tooLong = false);
    // The data once every line is in; nothing when a line was bad or the
    // header or options are wrong (see Errors()).
    std::optional<RocData> Finish();

    const std::vector<RocReadError>& Errors() const { return errors_; }
    std::size_t ErrorCount() const { return errorCount_; }  // also those not kept

private:
    void ReadHeader();
    void ReadRow();
    bool ReadGroup(bool keep);  // the row's group; false after an error
    void AddError(std::string column, std::string message);

    RocReadOptions options_;
    std::size_t line_ = 0;
    bool header_ = false;
    std::size_t fieldCount_ = 0;
    std::size_t referenceField_ = 0;
    std::vector<std::size_t> testFields_;  // in the file's column order
    std::string firstLabel_;               // with --positive: the labels seen
    std::string otherLabel_;
    std::vector<std::string> fields_;
    std::uint64_t expectedBytes_ = 0;
    std::vector<std::string_view> views_;  // the line's fields, in it or in fields_
    std::size_t groupField_ = 0;  // with a group column
    RocData data_;
    std::vector<RocReadError> errors_;
    std::size_t errorCount_ = 0;
};

// The same for a whole text (lines ended by LF or CR LF).
struct RocCsv {
    std::optional<RocData> data;
    std::vector<RocReadError> errors;
    std::size_t errorCount = 0;
};
RocCsv ReadRocCsv(std::string_view text, const RocReadOptions& options);

// ---------------------------------------------------------------------------
// The results.

// An estimate and its limits; not-a-number where not defined.
struct RocEstimate {
    double estimate = 0;
    double lower = 0;
    double upper = 0;
};

// A cut-off's 2 x 2 table: a = true positives, b = false positives,
// c = false negatives, d = true negatives.
struct RocCounts {
    std::int64_t a = 0;
    std::int64_t b = 0;
    std::int64_t c = 0;
    std::int64_t d = 0;
};

// One criterion of the empirical curve: "≥ cutoff" (higher) or "≤ cutoff"
// (lower), with the counts of the diseased (tp) and the non-diseased (fp)
// it calls positive.
struct RocCurvePoint {
    double cutoff = 0;
    std::int64_t tp = 0;
    std::int64_t fp = 0;
};

// An optimal cut-off: the criterion, its sensitivity, specificity, Youden's
// J and its table.
struct RocCutoff {
    double cutoff = 0;
    double sensitivity = 0;
    double specificity = 0;
    double j = 0;
    RocCounts counts;
};

// A choice with its ties: the most sensitive of the tied criteria, and the
// others (from the more to the less sensitive).
struct RocCutoffChoice {
    RocCutoff best;
    std::vector<RocCutoff> ties;
};

struct RocAuc {
    double estimate = 0;     // the Mann-Whitney area, ties counting one half
    double se = 0;           // DeLong's; not-a-number when not defined
    double lower = 0;        // by the chosen interval
    double upper = 0;
    RocAucInterval method = RocAucInterval::DeLong;
    double z = 0;            // (AUC - 0.5) / DeLong's SE; not-a-number when not defined
    double p = 0;            // two-sided
    double hanleyMcNeilSe = 0;
    double hanleyMcNeilLower = 0;
    double hanleyMcNeilUpper = 0;
    // DeLong's variance in its two parts: the variance of the diseased's
    // placement values over n1 and that of the non-diseased's over n0
    // (not-a-number with fewer than two patients in the group).
    double varianceDiseased = 0;
    double varianceNonDiseased = 0;
};

struct RocPartialAuc {
    RocPartialRange range;
    double estimate = 0;      // the area over the range
    double standardized = 0;  // McClish's (1989), as pROC's correct = TRUE
};

// A band of results [from, to) (the last [from, +infinity), the first
// (-infinity, to)), for the lower direction likewise on the values.
struct RocBand {
    double from = 0;  // -infinity for the first band
    double to = 0;    // +infinity for the last
    std::int64_t diseased = 0;
    std::int64_t nonDiseased = 0;
    // (diseased / n1) / (nonDiseased / n0) with the log method's interval;
    // +infinity without non-diseased in the band (the limits not defined),
    // not-a-number with neither.
    RocEstimate lr;
    double postTest = 0;  // with a pre-test probability; else not-a-number
};

// One row of the criterion table, with the single table's intervals.
struct RocCriterion {
    double cutoff = 0;
    RocCounts counts;
    RocEstimate sensitivity;
    RocEstimate specificity;
    RocEstimate lrPositive;  // limits not-a-number where not defined
    RocEstimate lrNegative;
    double j = 0;
};

struct RocTestResult {
    std::string name;
    std::int64_t diseased = 0;     // n1, with a value
    std::int64_t nonDiseased = 0;  // n0
    std::int64_t missing = 0;
    RocDirection direction = RocDirection::Higher;
    // The values of each group in increasing order (as read, whatever the
    // direction).
    std::vector<double> diseasedValues;
    std::vector<double> nonDiseasedValues;
    RocAuc auc;
    std::optional<RocPartialAuc> partial;
    std::vector<RocCutoff> youden;  // every tied cut-off, the most sensitive first
    RocCutoffChoice closest;        // to (0, 1)
    std::optional<RocCutoffChoice> costOptimal;  // with a prevalence
    std::optional<RocCounts> cutoffCounts;       // at the --cutoff asked for
    std::optional<double> cutoff;
    std::vector<RocBand> bands;
    std::vector<RocCriterion> criteria;  // with `criteria` asked for
    std::vector<std::string> notes;
};

struct RocResult {
    bool ok = false;  // false: `error` names the test that cannot be analysed
    std::string error;
    RocOptions options;
    std::vector<RocTestResult> tests;  // in the file's column order
    // With two or more tests, their areas compared; with a group column,
    // each test's areas between the groups (AddRocComparisons).
    std::optional<RocPairedComparison> comparison;
    std::vector<RocGroupComparison> groups;
};

// The options of a test: its own choice, else the one for every test.
RocTestChoice RocChoiceFor(const RocOptions& options, std::string_view test);

// What is wrong with the options for these data (a choice naming no test, a
// plain --cutoff or --bands with several tests, a prevalence, cost ratio or
// pre-test probability out of range), or "".
std::string RocOptionsError(const RocOptions& options, const RocData& data);

// Analyses every test. Not ok when a test has no diseased or no
// non-diseased patients with a value: "The test \"x\" has no patients with
// the disorder." (or "without the disorder").
RocResult AnalyseRoc(const RocData& data, const RocOptions& options);

// One test from its values (not-a-number missing) and the patients'
// reference; the error set when it cannot be analysed.
RocTestResult AnalyseRocTest(std::string_view name, std::span<const double> values,
                             std::span<const std::uint8_t> diseased, const RocTestChoice& choice,
                             const RocOptions& options, std::string& error);

// The empirical curve of a test, from the most lenient criterion (everyone
// positive) to the strictest; in O(n).
std::vector<RocCurvePoint> RocCurve(const RocTestResult& test);

// The criterion table of a test (RocCurve with the single table's
// intervals at `intervals`).
std::vector<RocCriterion> RocCriteria(const RocTestResult& test, const IntervalOptions& intervals);

// The 2 x 2 table at a criterion.
RocCounts RocCountsAt(const RocTestResult& test, double cutoff);

// Sorts doubles (no not-a-number) into increasing order by a radix sort of
// their bits; -0 before +0. `scratch` is resized to the values' size.
void RocSortValues(std::span<double> values, std::vector<std::uint64_t>& scratch);

// ---------------------------------------------------------------------------
// Writing the results.

// Per test: the area table ("Area under the ROC curve", key "auc"), the
// optimal cut-offs (key "cutoffs") and with bands their table (key "bands").
std::vector<ResultTable> RocTestTables(const RocTestResult& test, const RocOptions& options);

// The text report, each line closed by `lineEnd`: per test its counts, its
// tables and notes, and with `criteria` the criterion table.
std::string RocReportText(const RocResult& result, std::string_view lineEnd);

// The JSON object: {"level", "tests": [...]} as the command's --json writes
// it, closed by a line end; or {"error": ...} when not ok.
void AppendRocJson(std::string& out, const RocResult& result);
std::string RocJson(const RocResult& result);

}  // namespace kelvara
