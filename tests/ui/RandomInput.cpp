/*
 * Draws random characters, key presses and paste texts for the event test, and describes them for
 * step messages. RandomCharacter picks one code point from a class chosen by the dice, and both
 * RandomKeyPress and RandomPasteText build on it. Describe keeps step texts readable by escaping
 * every unit outside printable ASCII.
 */
#include "RandomInput.h"

#include <QByteArray>
#include <QList>

namespace kelvara::testing {

QString Describe(const QString& text) {
    QString out;
    for (const QChar ch : text.left(24)) {
        if (ch.unicode() >= 32 && ch.unicode() < 127) {
            out += ch;
        } else {
            out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    if (text.size() > 24) {
        out += QStringLiteral("...(%1 chars)").arg(text.size());
    }
    return out;
}

QString Describe(const KeyPress& press) {
    // Key and modifiers are printed in hex, e.g. Qt::Key_A with Control gives "key 0x41 mods
    // 0x4000000".
    return QStringLiteral("key 0x%1 mods 0x%2 text \"%3\"")
        .arg(int(press.key), 0, 16)
        .arg(int(press.modifiers), 0, 16)
        .arg(Describe(press.text));
}

bool IsQuitShortcut(const KeyPress& press) {
    if (!(press.modifiers & Qt::ControlModifier)) {
        return false;
    }
    const QChar first = press.text.isEmpty() ? QChar() : press.text.front();
    return press.key == Qt::Key_Q || first == QLatin1Char('q') || first == QLatin1Char('Q') ||
           first == QChar(0x11);
}

QString RandomCharacter(Dice& dice) {
    char32_t code = 0;
    // Six classes: control codes (90% below 32, else 127), ASCII digits, printable ASCII 32..126,
    // 128..255, the rest of the BMP, and 0x10000 to 0x10FFFF.
    switch (dice.Below(6)) {
        case 0:
            code = dice.Percent(90) ? dice.Below(32) : 127;
            break;
        case 1:
            code = U'0' + dice.Below(10);
            break;
        case 2:
            code = 32 + dice.Below(95);
            break;
        case 3:
            code = 128 + dice.Below(128);
            break;
        case 4:
            do {
                code = 256 + dice.Below(0x10000 - 256);
            } while (code >= 0xD800 && code <= 0xDFFF);
            break;
        default:
            // 0x10000 plus at most 0xFFFFF reaches 0x10FFFF at most; fromUcs4 turns it into two
            // UTF-16 units.
            code = 0x10000 + dice.Below(0x100000);
            break;
    }
    return QString::fromUcs4(&code, 1);
}

KeyPress RandomKeyPress(Dice& dice) {
    KeyPress press;
    // Out of 100, below 50 gives a character key, 50 to 79 an editing or moving key, and 80 to 99
    // a Ctrl shortcut.
    const std::uint32_t kind = dice.Below(100);
    if (kind < 50) {
        // A character key.
        press.text = RandomCharacter(dice);
        // RandomCharacter always returns one code point, so code is that code point with any
        // surrogates joined.
        const char32_t code = press.text.toUcs4().value(0);
        switch (code) {
            case 8:
                press.key = Qt::Key_Backspace;
                break;
            case 9:
                press.key = Qt::Key_Tab;
                break;
            case 13:
                press.key = Qt::Key_Return;
                break;
            case 27:
                press.key = Qt::Key_Escape;
                break;
            case 127:
                press.key = Qt::Key_Delete;
                break;
            default:
                // The other codes 1..26 become Ctrl+letter half the time, e.g. 3 gives Qt::Key_C;
                // code 0, codes 28..31 and code points above 0xFFFF get no key set here.
                if (code > 0 && code <= 26 && dice.Percent(50)) {
                    // Ctrl+letter, as X11 reports it.
                    press.key = Qt::Key(Qt::Key_A + int(code) - 1);
                    press.modifiers = Qt::ControlModifier;
                } else if (code >= 32 && code < 0x10000) {
                    press.key = Qt::Key(QChar(char16_t(code)).toUpper().unicode());
                }
        }
        // 20% of non-control characters also get Shift or Alt; a digit may also get the keypad
        // flag, and both can apply together.
        if (code >= 32 && dice.Percent(20)) {
            press.modifiers |= dice.Percent(50) ? Qt::ShiftModifier : Qt::AltModifier;
        }
        if (code >= U'0' && code <= U'9' && dice.Percent(20)) {
            press.modifiers |= Qt::KeypadModifier;
        }
    } else if (kind < 80) {
        // A key that moves, deletes, leaves or confirms.
        static const Qt::Key keys[] = {
            Qt::Key_Left,  Qt::Key_Right,   Qt::Key_Up,       Qt::Key_Down,      Qt::Key_Home,
            Qt::Key_End,   Qt::Key_PageUp,  Qt::Key_PageDown, Qt::Key_Backspace, Qt::Key_Delete,
            Qt::Key_Tab,   Qt::Key_Backtab, Qt::Key_Return,   Qt::Key_Enter,     Qt::Key_Escape,
            Qt::Key_Space, Qt::Key_Insert,  Qt::Key_F1,       Qt::Key_F10,       Qt::Key_Menu,
            Qt::Key_Alt,   Qt::Key_Control, Qt::Key_Shift,    Qt::Key_Meta};
        press.key = dice.Pick(keys);
        // Only keys that produce a character get text; arrows, function keys and modifier keys
        // send none.
        switch (press.key) {
            case Qt::Key_Backspace:
                press.text = QStringLiteral("\x08");
                break;
            case Qt::Key_Delete:
                press.text = QStringLiteral("\x7f");
                break;
            case Qt::Key_Tab:
                press.text = QStringLiteral("\t");
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                press.text = QStringLiteral("\r");
                break;
            case Qt::Key_Escape:
                press.text = QStringLiteral("\x1b");
                break;
            case Qt::Key_Space:
                press.text = QStringLiteral(" ");
                break;
            default:
                break;
        }
        // Three of the seven entries add no modifier.
        static const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier,
                                                          Qt::NoModifier,
                                                          Qt::NoModifier,
                                                          Qt::ShiftModifier,
                                                          Qt::ControlModifier,
                                                          Qt::AltModifier,
                                                          Qt::ControlModifier | Qt::ShiftModifier};
        press.modifiers = dice.Pick(modifiers);
    } else {
        // A shortcut: Ctrl with a letter (select all, copy, cut, paste, undo
        // and the rest), with the text the keyboard reports for it.
        const int letter = int(dice.Below(26));
        press.key = Qt::Key(Qt::Key_A + letter);
        press.modifiers = Qt::ControlModifier;
        if (dice.Percent(20)) {
            press.modifiers |= Qt::ShiftModifier;
        }
        // Half the time the text is the control code letter + 1, e.g. C (letter 2) gives 0x03;
        // otherwise it is the lower-case letter.
        press.text = dice.Percent(50) ? QString(QChar(char16_t(letter + 1)))
                                      : QString(QLatin1Char(char('a' + letter)));
    }
    return press;
}

QString RandomPasteText(Dice& dice) {
    switch (dice.Below(5)) {
        case 0: {
            // Random bytes, read as UTF-8 with replacement characters.
            QByteArray bytes(qsizetype(dice.Below(40)), '\0');
            for (char& byte : bytes) {
                byte = char(dice.Below(256));
            }
            return QString::fromUtf8(bytes);
        }
        case 1: {
            QString digits;
            // Gives 1 to 12 digits, leading zeros allowed.
            for (std::uint32_t n = 1 + dice.Below(12); n > 0; --n) {
                digits += QLatin1Char(char('0' + dice.Below(10)));
            }
            return digits;
        }
        case 2: {
            // A long text.
            QString text;
            // 1000 to 4999 draws, 70% of them digits; a code point above 0xFFFF adds two units, so
            // the text can be longer than the draw count.
            for (std::uint32_t n = 1000 + dice.Below(4000); n > 0; --n) {
                text += dice.Percent(70) ? QString(QLatin1Char(char('0' + dice.Below(10))))
                                         : RandomCharacter(dice);
            }
            return text;
        }
        case 3: {
            // Fixed edge cases: empty, signs, exponents, embedded whitespace and line breaks,
            // multibyte UTF-8, and a 19-digit number.
            static const char* const texts[] = {"",
                                                "0",
                                                "999999",
                                                "-3",
                                                "7.9",
                                                "1e308",
                                                "1e-320",
                                                "nan",
                                                "inf",
                                                "0x1p3",
                                                " 12 ",
                                                "12\n34",
                                                "\t5",
                                                "1\r\n",
                                                "1 000",
                                                "00000007",
                                                "\xef\xbc\x91\xef\xbc\x92",
                                                "\xd9\xa3",
                                                "9223372036854775808"};
            return QString::fromUtf8(dice.Pick(texts));
        }
        default: {
            QString text;
            // 0 to 9 random characters; a draw of zero gives an empty paste.
            for (std::uint32_t n = dice.Below(10); n > 0; --n) {
                text += RandomCharacter(dice);
            }
            return text;
        }
    }
}

}  // namespace kelvara::testing
