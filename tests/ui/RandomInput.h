// The random input of the random-event test: a small, fully specified
// generator and the key presses, characters and pasted texts it draws, so
// that a seed gives the same events with any standard library.
#pragma once

#include <QString>

#include <cstdint>
#include <random>

namespace kelvara::testing {

// A small, fully specified generator, so that a seed gives the same events
// with any standard library.
class Dice {
  public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}
    // 0 to n - 1.
    std::uint32_t Below(std::uint32_t n) { return std::uint32_t(engine_() % n); }
    bool Percent(std::uint32_t percent) { return Below(100) < percent; }
    template <typename T, std::size_t N>
    const T& Pick(const T (&options)[N]) {
        return options[Below(N)];
    }

  private:
    std::mt19937_64 engine_;
};

// One key press as the platform would report it.
struct KeyPress {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
};

// A text for a failure message: printable ASCII as it is, the rest as
// \\u escapes, cut after 24 characters.
QString Describe(const QString& text);
QString Describe(const KeyPress& press);

// Ctrl+Q would end the program: the one key the test does not press.
bool IsQuitShortcut(const KeyPress& press);

// A character: control characters, digits, ASCII, Latin-1, the rest of the
// Basic Multilingual Plane and beyond.
QString RandomCharacter(Dice& dice);

// A key press: a character, a key that moves, deletes, leaves or confirms,
// or Ctrl with a letter.
KeyPress RandomKeyPress(Dice& dice);

// A text to paste: random bytes, digits, a long text, one of the awkward
// numbers, or a few random characters.
QString RandomPasteText(Dice& dice);

}  // namespace kelvara::testing
