// The ROC analysis against two independent programs run from here: R's
// pROC on its aSAH data (area, DeLong's interval, the best cut-offs, partial
// areas) and scikit-learn's roc_auc_score and roc_curve on data with many
// ties. Each test is skipped, with a message, where its program is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kelvara/roc.h"
#include "command_output.h"

namespace kelvara {
namespace {

// Reads the whole file in binary mode, so the line endings reach ReadRocCsv unchanged. A file that
// cannot be opened gives an empty string.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Looks up a test by name and returns nullptr if no test has that name. The pointer points into
// result, so result must outlive it.
const RocTestResult* Find(const RocResult& result, const std::string& name) {
    for (const RocTestResult& test : result.tests) {
        if (test.name == name) {
            return &test;
        }
    }
    return nullptr;
}

// pROC prints, per test: the area, DeLong's limits and SE, the partial
// areas (specificity 0.8-1 and sensitivity 0.9-1, plain and corrected; NA
// where not defined), then the Youden and closest-to-(0, 1) points as
// "sensitivity specificity" pairs, each list closed by "end".
constexpr const char* kProcScript = R"(
suppressMessages(library(pROC)); data(aSAH);
d <- data.frame(outcome=aSAH$outcome, s100b=aSAH$s100b, ndka=aSAH$ndka,
                wfns=as.numeric(as.character(aSAH$wfns)));
write.csv(d, file=commandArgs(TRUE)[1], row.names=FALSE, quote=FALSE);
f <- function(x) sprintf('%.17g', x);
for (t in c('s100b', 'ndka', 'wfns')) {
  r <- roc(d$outcome, d[[t]], levels=c('Good', 'Poor'), direction='<', quiet=TRUE);
  ci <- ci.auc(r, method='delong');
  pa <- function(range, focus, correct) as.numeric(auc(r, partial.auc=range,
        partial.auc.focus=focus, partial.auc.correct=correct));
  cat(t, f(as.numeric(auc(r))), f(ci[1]), f(ci[3]), f(sqrt(var(r, method='delong'))),
      f(pa(c(1, 0.8), 'specificity', FALSE)), f(pa(c(1, 0.8), 'specificity', TRUE)),
      f(pa(c(1, 0.9), 'sensitivity', FALSE)),
      suppressWarnings(f(pa(c(1, 0.9), 'sensitivity', TRUE))), '\n');
  for (m in c('youden', 'closest.topleft')) {
    b <- coords(r, 'best', best.method=m, ret=c('sensitivity', 'specificity'), transpose=FALSE);
    for (i in seq_len(nrow(b))) cat(f(b$sensitivity[i]), f(b$specificity[i]), '\n');
    cat('end\n');
  }
}
)";

// Holds one test's figures, in the order the R script prints them. The youden and closest lists
// hold (sensitivity, specificity) pairs, one per tied best point.
struct ProcTest {
    std::string name;
    double auc = 0, lower = 0, upper = 0, se = 0;
    double spec = 0, specCorrected = 0, sens = 0, sensCorrected = 0;
    std::vector<std::pair<double, double>> youden, closest;
};

// Reads one whitespace-separated word. R's "NA" becomes NaN, and any other word goes through
// std::stod, which throws if the word is not a number.
double ReadNumber(std::istream& in) {
    std::string word;
    in >> word;
    return word == "NA" ? std::nan("") : std::stod(word);
}

// Reads pairs until the word "end", which is consumed, or until the input runs out.
std::vector<std::pair<double, double>> ReadPoints(std::istream& in) {
    std::vector<std::pair<double, double>> points;
    std::string word;
    while (in >> word && word != "end") {
        points.emplace_back(std::stod(word), ReadNumber(in));
    }
    return points;
}

// Compares only the two rates, within 1e-12, and ignores the cutoff value. So a point counts as
// found even if its threshold differs from pROC's.
bool HasPoint(const std::vector<std::pair<double, double>>& points, const RocCutoff& cut) {
    for (const auto& [se, sp] : points) {
        if (std::abs(se - cut.sensitivity) < 1e-12 && std::abs(sp - cut.specificity) < 1e-12) {
            return true;
        }
    }
    return false;
}

// Reads the CSV with the same outcome column and positive label that the R script wrote.
// EXPECT_TRUE, rather than ASSERT, is used because the function returns a value. An empty
// RocResult then fails the caller's ok check.
RocResult AnalyseFile(const std::string& text, RocOptions options) {
    RocReadOptions read;
    read.reference = "outcome";
    read.positive = "Poor";
    const RocCsv csv = ReadRocCsv(text, read);
    EXPECT_TRUE(csv.data);
    return csv.data ? AnalyseRoc(*csv.data, options) : RocResult{};
}

// The R script writes the aSAH data to path and prints pROC's figures. The same CSV is then
// analysed twice, once for each partial-area focus, because RocOptions holds a single partial
// range.
TEST(RocOracle, MatchesProcOnTheSubarachnoidHaemorrhageData) {
    const std::string path = reference::ScratchPath("roc-asah.csv");
    std::ofstream(reference::ScratchPath("roc-asah.R")) << kProcScript;
    std::istringstream out(
        reference::CommandOutput("Rscript " + reference::ScratchPath("roc-asah.R") + " " + path + " 2>/dev/null"));
    std::vector<ProcTest> proc;
    std::string name;
    // Each record starts with a test name, and reading stops when no word is left.
    while (out >> name) {
        ProcTest t;
        t.name = name;
        for (double* v : {&t.auc, &t.lower, &t.upper, &t.se, &t.spec, &t.specCorrected, &t.sens,
                          &t.sensCorrected}) {
            *v = ReadNumber(out);
        }
        t.youden = ReadPoints(out);
        t.closest = ReadPoints(out);
        proc.push_back(t);
    }
    std::remove(reference::ScratchPath("roc-asah.R").c_str());
    // Three tests are printed when R and pROC run. Any other count, including none when Rscript is
    // absent, skips the test.
    if (proc.size() != 3) {
        GTEST_SKIP() << "R with pROC is not installed (Rscript -e 'library(pROC)' failed)";
    }
    const std::string text = FileText(path);
    // The CSV is removed once its text is in memory. It is not removed when the test skips above.
    std::remove(path.c_str());
    RocOptions specificity;
    specificity.partial = RocPartialRange{RocPartialFocus::Specificity, 0.8, 1};
    RocOptions sensitivity;
    sensitivity.partial = RocPartialRange{RocPartialFocus::Sensitivity, 0.9, 1};
    const RocResult bySpec = AnalyseFile(text, specificity);
    const RocResult bySens = AnalyseFile(text, sensitivity);
    ASSERT_TRUE(bySpec.ok);
    ASSERT_TRUE(bySens.ok);
    for (const ProcTest& p : proc) {
        const RocTestResult* test = Find(bySpec, p.name);
        const RocTestResult* other = Find(bySens, p.name);
        ASSERT_NE(test, nullptr);
        // These counts are the Poor and Good cases the test expects from aSAH.
        EXPECT_EQ(test->diseased, 41);
        EXPECT_EQ(test->nonDiseased, 72);
        // The area is held to 1e-14, and the interval, SE and partial areas to 1e-12.
        EXPECT_NEAR(test->auc.estimate, p.auc, 1e-14) << p.name;
        EXPECT_NEAR(test->auc.se, p.se, 1e-12) << p.name;
        EXPECT_NEAR(test->auc.lower, p.lower, 1e-12) << p.name;
        EXPECT_NEAR(test->auc.upper, p.upper, 1e-12) << p.name;
        EXPECT_NEAR(test->partial->estimate, p.spec, 1e-12) << p.name;
        EXPECT_NEAR(test->partial->standardized, p.specCorrected, 1e-12) << p.name;
        EXPECT_NEAR(other->partial->estimate, p.sens, 1e-12) << p.name;
        // pROC prints NA for a corrected sensitivity partial area it cannot define. Our
        // standardized value must be NaN in that case.
        if (std::isnan(p.sensCorrected)) {
            EXPECT_TRUE(std::isnan(other->partial->standardized)) << p.name;
        } else {
            EXPECT_NEAR(other->partial->standardized, p.sensCorrected, 1e-12) << p.name;
        }
        // pROC finds the same points (its thresholds are midpoints; ours the
        // observed values), each of ours among its.
        EXPECT_EQ(test->youden.size(), p.youden.size()) << p.name;
        for (const RocCutoff& cut : test->youden) {
            EXPECT_TRUE(HasPoint(p.youden, cut)) << p.name << " " << cut.cutoff;
        }
        // Our best closest point plus its ties must add up to the number of points pROC lists.
        EXPECT_TRUE(HasPoint(p.closest, test->closest.best)) << p.name;
        EXPECT_EQ(test->closest.ties.size() + 1, p.closest.size()) << p.name;
    }
}

// Data with many ties; scikit-learn's area, and its curve without the
// intermediate points dropped: (fpr, tpr) from the strictest threshold.
TEST(RocOracle, MatchesScikitLearn) {
    // The fixed seed keeps the 500 cases, and so the expected output, the same on every run.
    std::mt19937 random(30);
    std::string csv = "y,score\n";
    std::string ys = "[", scores = "[";
    RocData data;
    data.tests.push_back({"score", {}});
    for (int i = 0; i < 500; ++i) {
        // A case is diseased when random() % 10 is below 4, which is about 40% of cases.
        const int y = (random() % 10) < 4 ? 1 : 0;
        // Scores are quarters. Non-diseased cases get 0 to 2.75, and diseased cases get 0.75 to
        // 3.5: for example, 11 plus 3 divided by 4 is 3.5. So the classes overlap and most scores
        // are tied.
        const double score = static_cast<double>(random() % 12 + (y != 0 ? 3 : 0)) / 4;
        data.diseased.push_back(static_cast<std::uint8_t>(y));
        data.tests[0].values.push_back(score);
        ys += (i > 0 ? "," : "") + std::to_string(y);
        std::ostringstream s;
        // Seventeen digits let Python read back exactly the double used here.
        s.precision(17);
        s << score;
        scores += (i > 0 ? "," : "") + s.str();
    }
    // The script prints the area, then the number of curve points, then one "fpr tpr" line per
    // point.
    const std::string script =
        "import sklearn.metrics as m\n"
        "y=" + ys + "]\ns=" + scores + "]\n"
        "print(repr(m.roc_auc_score(y,s)))\n"
        "f,t,_=m.roc_curve(y,s,drop_intermediate=False)\n"
        "print(len(f))\n"
        "for a,b in zip(f,t): print(repr(float(a)),repr(float(b)))\n";
    std::ofstream(reference::ScratchPath("roc-sk.py")) << script;
    // Debian's scikit-learn belongs to /usr/bin/python3, which another
    // python3 on the path may hide.
    std::istringstream out(reference::CommandOutput(
        "for p in /usr/bin/python3 python3; do $p -c 'import sklearn' 2>/dev/null && exec $p " +
        reference::ScratchPath("roc-sk.py") + " 2>/dev/null; done"));
    std::remove(reference::ScratchPath("roc-sk.py").c_str());
    double area = 0;
    std::size_t points = 0;
    // If no area and count can be read, Python or scikit-learn did not run, so the test is
    // skipped.
    if (!(out >> area >> points)) {
        GTEST_SKIP() << "python3 with scikit-learn is not installed";
    }
    const RocResult result = AnalyseRoc(data, {});
    ASSERT_TRUE(result.ok);
    const RocTestResult& test = result.tests[0];
    EXPECT_NEAR(test.auc.estimate, area, 1e-14);
    const std::vector<RocCurvePoint> curve = RocCurve(test);
    ASSERT_EQ(points, curve.size() + 1);  // its first point: nobody positive
    for (std::size_t k = 0; k < points; ++k) {
        double fpr = 0, tpr = 0;
        out >> fpr >> tpr;
        if (k == 0) {
            EXPECT_EQ(fpr, 0);
            EXPECT_EQ(tpr, 0);
            continue;
        }
        // scikit-learn's points run from the strictest threshold. Our curve runs the other way, so
        // its k-th point is our k-th from the end: k = 1 is curve.back().
        const RocCurvePoint& p = curve[curve.size() - k];
        // The rates are compared as counts divided by the class sizes, to 1e-15.
        EXPECT_NEAR(fpr, static_cast<double>(p.fp) / test.nonDiseased, 1e-15) << k;
        EXPECT_NEAR(tpr, static_cast<double>(p.tp) / test.diseased, 1e-15) << k;
    }
}

}  // namespace
}  // namespace kelvara
