/*
 * Splits one CSV line into fields, writes a field back out with quoting when it needs it, and
 * checks that a text is wholly a decimal number. SplitCsvLine and AppendCsvField share one quoting
 * rule: a field inside double quotes, where two quotes in a row stand for one.
 */
#include "csv.h"

#include "kelvara/number_format.h"

namespace kelvara::cli {

namespace {

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

}  // namespace

// Strings left in `fields` by an earlier call are reused, and those past `count` are dropped at
// the end. On an error the message comes back and `fields` keeps the fields read so far. An empty
// line gives one empty field.
std::string_view SplitCsvLine(std::string_view line, std::vector<std::string>& fields) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (true) {
        if (count == fields.size()) {
            fields.emplace_back();
        }
        std::string& field = fields[count++];
        field.clear();
        if (i < line.size() && line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    // Inside quotes a doubled quote is one literal quote, so "a""b" reads as a"b.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                field += line[i++];
            }
            if (!closed) {
                fields.resize(count);
                return "a quoted field is not closed on its line";
            }
            // Blanks after the closing quote are passed over, so "x"  ,y still splits into x and
            // y.
            while (i < line.size() && IsBlank(line[i])) {
                ++i;
            }
            if (i < line.size() && line[i] != ',') {
                fields.resize(count);
                return "text follows a closing quote";
            }
        } else {
            const std::size_t comma = line.find(',', i);
            const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
            field.assign(line.substr(i, end - i));
            i = end;
        }
        // Only the line's end stops the loop, so "a," goes round once more and ends with an empty
        // second field.
        if (i >= line.size()) {
            break;
        }
        ++i;  // the comma
    }
    fields.resize(count);
    return {};
}

void AppendCsvField(std::string& out, std::string_view field) {
    // A field with no comma, quote, CR or LF goes out unchanged; any other is quoted with each
    // quote doubled.
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char ch : field) {
        if (ch == '"') {
            out += '"';
        }
        out += ch;
    }
    out += '"';
}

bool IsDecimalNumber(std::string_view text) {
    // The empty text is not a number; otherwise NumberLength must take every character.
    return !text.empty() && NumberLength(text) == text.size();
}

}  // namespace kelvara::cli
