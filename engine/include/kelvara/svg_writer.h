// Pieces of the engine's SVG drawings (the Fagan nomogram, the forest and
// SROC plots of a pooling): numbers written the same way on every platform,
// text escaped for XML, and the elements every drawing uses. Plain C++, no Qt.
#pragma once

#include <string>
#include <string_view>

namespace kelvara {

// The type of every drawing: 12-unit sans-serif, and a generous width of
// one of its characters, for room only.
inline constexpr double kSvgFontSize = 12;
inline constexpr double kSvgCharWidth = 7;

// A coordinate with two decimals at most, the same on every platform: "12.5",
// "12", "0" (never "-0"). A finite value beyond +/-1e9 is written as that
// bound; a value that is not finite is written as it is ("nan", "inf"), so
// that a drawing's checks find it: callers draw nothing that is not finite.
void AppendSvgNumber(std::string& out, double v);
std::string SvgNumber(double v);

// ` name="value"` with the value as above.
void AppendSvgAttribute(std::string& out, std::string_view name, double value);

// The text with &, <, > and " escaped, and everything that XML cannot hold
// (control characters, bytes that are not UTF-8, U+FFFE and U+FFFF) written
// as U+FFFD, so that any text, such as a study's id, keeps the drawing valid.
void AppendSvgEscaped(std::string& out, std::string_view text);

// <text x y [text-anchor]extra>text</text>; `anchor` is "start", "middle" or
// "end", `extra` further attributes, each with its leading blank.
void AppendSvgText(std::string& out, double x, double y, std::string_view anchor,
                   std::string_view text, std::string_view extra = {});

// <line x1 y1 x2 y2 attributes/>, `attributes` each with its leading blank.
void AppendSvgLine(std::string& out, double x1, double y1, double x2, double y2,
                   std::string_view attributes);

// A piece of a path's d: a move to (x, y) and a line by `command` ('h', 'v',
// 'H' or 'V') to or by `to`: "M12 30.5v5".
void AppendSvgMoveStep(std::string& out, double x, double y, char command, double to);

// The opening <svg> element of a width x height drawing in the type above,
// an image labelled by the element with id `titleId` (its <title>).
void AppendSvgStart(std::string& out, double width, double height, std::string_view titleId);

// The same followed by that <title> of the text, escaped: what a reader hears.
void AppendSvgStartWithTitle(std::string& out, double width, double height,
                             std::string_view titleId, std::string_view title);

// The opening of a plot: the same, then a white ground under all it draws.
void AppendSvgPlotStart(std::string& out, double width, double height, std::string_view titleId,
                        std::string_view title);

// The spacing of an axis's marks: the least of 1, 2 and 5 times a power of
// ten that is at least `least` (> 0 and finite).
double SvgRoundStep(double least);

// The width of a text of that many characters, for room only.
double SvgTextWidth(std::size_t characters);

// The characters of a UTF-8 text (its bytes that do not continue a character).
std::size_t SvgCharacterCount(std::string_view text);

}  // namespace kelvara
