// The pieces of the engine's drawings: coordinates written alike on every
// platform, and any text kept valid for XML.
#include "kelvara/svg_writer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kelvara {
namespace {

TEST(SvgWriter, NumbersHaveTwoDecimalsAtMostAndNoNegativeZero) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12.5, "12.5"},
        {12, "12"},
        {0, "0"},
        {-0.0, "0"},
        {-0.001, "0"},
        {0.005, "0.01"},
        {-3.14159, "-3.14"},
        {123456.789, "123456.79"},
        {1e12, "1000000000"},
        {-1e300, "-1000000000"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& c : cases) {
        // Streaming the value names the failing case in the test's output.
        EXPECT_EQ(SvgNumber(c.value), c.text) << c.value;
    }
}

TEST(SvgWriter, TextIsEscapedAndWhatXmlCannotHoldIsReplaced) {
    // Each byte the writer cannot keep becomes this sequence, one per rejected byte: an overlong
    // two-byte form gives two and a cut form of two bytes gives two. Apostrophes stay as they are,
    // while &, < , > and double quotes become entities; tab and newline are kept.
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {"a & b < c > \"d\" 'e'", "a &amp; b &lt; c &gt; &quot;d&quot; 'e'"},
        {"tab\tand line\nend", "tab\tand line\nend"},
        {"\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x98\x80", "\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x98\x80"},
        {std::string("nul\0x", 5), "nul" + replacement + "x"},
        {"bell\x07", "bell" + replacement},
        {"lone \x80 continuation", "lone " + replacement + " continuation"},
        {"overlong \xC0\xAF", "overlong " + replacement + replacement},
        {"overlong \xE0\x80\xAF", "overlong " + replacement + replacement + replacement},
        {"surrogate \xED\xA0\x80", "surrogate " + replacement + replacement + replacement},
        {"beyond \xF4\x90\x80\x80",
         "beyond " + replacement + replacement + replacement + replacement},
        {"not a character \xEF\xBF\xBE",
         "not a character " + replacement + replacement + replacement},
        {"cut \xE2\x82", "cut " + replacement + replacement},
    };
    for (const auto& c : cases) {
        std::string out;
        // Each case appends to a fresh string, so no case sees another's output.
        AppendSvgEscaped(out, c.text);
        EXPECT_EQ(out, c.written) << c.text;
    }
}

// Characters are counted by their encoded sequences: the third case is five bytes but three
// characters, and the fourth is five bytes but two.
TEST(SvgWriter, CharactersAreCountedNotBytes) {
    EXPECT_EQ(SvgCharacterCount(""), 0u);
    EXPECT_EQ(SvgCharacterCount("abc"), 3u);
    EXPECT_EQ(SvgCharacterCount("\xC3\xA9t\xC3\xA9"), 3u);
    EXPECT_EQ(SvgCharacterCount("\xF0\x9F\x98\x80!"), 2u);
}

TEST(SvgWriter, ElementsAreWrittenWholeInTheirOrder) {
    std::string out;
    // The arguments run x, y, anchor, text, then extra attributes copied verbatim with their
    // leading space. The second call shows that a "start" anchor with no extras leaves the
    // text-anchor attribute out entirely.
    AppendSvgText(out, 1.5, -2, "middle", "x<y", " class=\"a\"");
    AppendSvgText(out, 0, 0, "start", "s");
    AppendSvgLine(out, 0, 1, 2.25, 3.333, " stroke=\"black\"");
    // Elements are appended back to back with no separators, and the path step is written as a
    // move to 4,5.5 followed by its command letter and number.
    AppendSvgMoveStep(out, 4, 5.5, 'v', -6);
    EXPECT_EQ(out,
              "<text x=\"1.5\" y=\"-2\" text-anchor=\"middle\" class=\"a\">x&lt;y</text>"
              "<text x=\"0\" y=\"0\">s</text>"
              "<line x1=\"0\" y1=\"1\" x2=\"2.25\" y2=\"3.33\" stroke=\"black\"/>"
              "M4 5.5v-6");

    out.clear();
    AppendSvgStartWithTitle(out, 640, 480.5, "t", "A & B");
    EXPECT_EQ(out,
              "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 640 480.5\" width=\"640\" "
              "height=\"480.5\" font-family=\"sans-serif\" font-size=\"12\" role=\"img\" "
              "aria-labelledby=\"t\"><title id=\"t\">A &amp; B</title>");

    std::string plot;
    AppendSvgPlotStart(plot, 640, 480.5, "t", "A & B");
    // The plot start is the titled start plus a white background rectangle that fills the whole
    // drawing.
    EXPECT_EQ(plot, out + "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>");
}

}  // namespace
}  // namespace kelvara
