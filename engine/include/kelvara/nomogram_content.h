// What a Fagan nomogram of a post-test calculation shows, apart from where
// it goes: for each result the line's likelihood ratio and the band of its
// limits, whether either can be drawn, and the texts of its labels. The
// desktop's painting and the web page's SVG both draw from this. Plain C++,
// no Qt.
#pragma once

#include <string>
#include <string_view>

#include "kelvara/posttest.h"

namespace kelvara {

// One result's line.
struct NomogramLine {
    bool drawn = false;  // the likelihood ratio is finite and above 0
    double ratio = 0;
    bool band = false;  // its interval is defined
    double ratioLower = 0;
    double ratioUpper = 0;
    double probability = 0;  // where the line meets the post-test scale
    double lower = 0;
    double upper = 0;
};

struct NomogramContent {
    double pretest = 0.5;
    NomogramLine positive;
    NomogramLine negative;
};

NomogramContent NomogramContentOf(const PostTest& post);

// Why a result has no line ("the likelihood ratio is infinite"), or "" when
// it has one.
std::string_view NomogramNoLineReason(const NomogramLine& line);

// The sentences under the nomogram that name the results without a line:
// "No line for a positive result: the likelihood ratio is 0.", or "".
std::string NomogramNotes(const NomogramContent& content);

// A probability in percent as the nomogram labels it: "22.1%", "0.35%",
// "99.95%".
std::string NomogramPercentText(double probability);

// A likelihood ratio as the nomogram labels it, to three significant
// digits: "2.08", "0.462", "1e+03".
std::string NomogramRatioText(double ratio);

// A result's two label lines: "Positive, LR 2.08:" and "67.5% (55.0–77.9%)"
// (the limits when its band is drawn; the dash is U+2013, in UTF-8).
std::string NomogramResultHead(std::string_view name, const NomogramLine& line);
std::string NomogramResultValue(const NomogramLine& line);

// The texts of the scales' titles, each of two lines, and of the key.
inline constexpr std::string_view kNomogramPreTestTitle[] = {"Pre-test", "probability (%)"};
inline constexpr std::string_view kNomogramRatioTitle[] = {"Likelihood", "ratio"};
inline constexpr std::string_view kNomogramPostTestTitle[] = {"Post-test", "probability (%)"};
inline constexpr std::string_view kNomogramPositiveName = "Positive";
inline constexpr std::string_view kNomogramNegativeName = "Negative";
// "positive result (band: limits of the LR)".
std::string NomogramKeyText(std::string_view name);

}  // namespace kelvara
