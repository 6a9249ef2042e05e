// An ROC analysis as the ROC window shows it, made away from the interface
// thread: the patients read from the window's text line by line (telling
// how far it got, and stopping when asked to), the labels of the reference
// column, each test's analysis, curve and criteria, and the pictures.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/paired.h"
#include "kelvara/roc.h"
#include "kelvara/ui/PatientText.h"

namespace kelvara::ui {

// The criterion table of a test with more criteria than this is not made
// (a continuous value of millions of patients); its curve still is.
inline constexpr std::size_t kMostCriteriaListed = 20000;

struct RocRequest {
    std::shared_ptr<const PatientText> text;
    RocReadOptions read;  // the positive label "" while none is chosen
    RocOptions options;
};

// Shared between the window and the job: how many lines the job has read,
// and whether the window no longer wants its result.
struct RocProgress {
    std::atomic<bool> cancelled{false};
    std::atomic<std::size_t> linesRead{0};
};

// Where the curves' picture puts the unit square of the rates: the
// picture's size, and the square's edges in its units (the false positive
// rate 0 at `left`, the true positive rate 0 at `bottom`).
struct RocPlotFrame {
    double width = 0;
    double height = 0;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

struct RocFit {
    bool cancelled = false;
    // The first labels of the reference column (at most three), in the
    // order they appear; and whether one of them must be chosen as the
    // label of the patients with the disorder (they are not 1 and 0).
    std::vector<std::string> labels;
    bool needsPositive = false;
    // The lines not read (the first of them) and how many there were.
    std::vector<RocReadError> errors;
    std::size_t errorCount = 0;
    std::string optionsError;
    RocResult result;  // ok when analysed
    // With two or more tests, the patients' values: the counts of two tests
    // at their cut-offs are tallied from them.
    std::optional<RocData> data;
    // Per test of the result: its curve, from the most lenient criterion,
    // and its criterion table (empty beyond kMostCriteriaListed).
    std::vector<std::vector<RocCurvePoint>> curves;
    std::vector<std::vector<RocCriterion>> criteria;
    // The pictures of the result: the curves of every test, and each
    // test's dot diagram and criterion plot; where the curves' picture puts
    // the square of the rates.
    std::string curveSvg;
    std::vector<std::string> dotSvgs;
    std::vector<std::string> criterionSvgs;
    RocPlotFrame curveFrame;

    bool Analysed() const { return result.ok; }
};

// Where a picture of ROC curves puts the square of the rates: its drawn
// frame (the rectangle of class "frame") within its view box. All zero when
// the picture has none.
RocPlotFrame CurveFrameOf(std::string_view svg);

// The labels of the reference column, read until a third is found, or
// until 1 and 0 both are.
std::vector<std::string> ReferenceLabels(const PatientText& text, const std::string& reference);

// The eight counts of two analysed tests of the fit (indices into its
// result, `test1` the earlier) on the patients with a value for both, each
// test positive by its own criterion `cutoff1`, `cutoff2` in its direction.
// The fit keeps its data.
PairedTable FitCutoffPairs(const RocFit& fit, std::size_t test1, double cutoff1,
                           std::size_t test2, double cutoff2);

// Reads the patients and analyses them.
std::shared_ptr<const RocFit> FitRoc(const RocRequest& request, RocProgress& progress);

}  // namespace kelvara::ui
