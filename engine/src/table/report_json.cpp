/*
 * Writes JSON text by hand for calculation results. AppendJsonString and AppendJsonNumber are the
 * building blocks. Strings are escaped so that any bytes give valid JSON: valid UTF-8 passes
 * through and invalid bytes are replaced. Numbers use the shortest round-trip form, and non-finite
 * numbers become null. The member and interval helpers are built on these two. JsonOf assembles
 * one object from a Calculation's messages, its totals, optional interval settings, per-entry
 * report data with matching intervals, the full report text and an optional post-test. The
 * CalculationJson overloads differ only in which optional parts they pass.
 */
#include "kelvara/report_json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "kelvara/number_format.h"

namespace kelvara {

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0 if none.
std::size_t Utf8SequenceLength(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // The bounds test comes first, so a sequence cut short at the end of the text yields 0 instead
    // of reading past the end.
    const auto continuation = [&](std::size_t i) {
        return i < s.size() && (byte(i) & 0xC0) == 0x80;
    };
    // The string s must not be empty. The one caller passes only text whose first byte is 0x80 or
    // above.
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    // Leads from 0x80 to 0xC1 fall through to 0. Continuation bytes cannot start a sequence, and
    // 0xC0 and 0xC1 could only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (!continuation(1) || !continuation(2)) {
            return 0;
        }
        const unsigned char second = byte(1);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)) {
            return 0;  // overlong form or a surrogate
        }
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) {
            return 0;
        }
        const unsigned char second = byte(1);
        // A second byte below 0x90 after 0xF0 would be an overlong form. A second byte above 0x8F
        // after 0xF4 would go past U+10FFFF.
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
            return 0;
        }
        return 4;
    }
    // Leads from 0xF5 to 0xFF never begin a valid sequence.
    return 0;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    while (!text.empty()) {
        // A run of printable ASCII that needs no escape goes in at once.
        std::size_t plain = 0;
        while (plain < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[plain]);
            // The run stops at any control byte, DEL, any byte from 0x80 up, a quote or a
            // backslash. Each of these is handled one at a time below.
            if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
                break;
            }
            ++plain;
        }
        if (plain > 0) {
            out.append(text.data(), plain);
            text.remove_prefix(plain);
            continue;
        }
        const unsigned char ch = static_cast<unsigned char>(text[0]);
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (ch < 0x20 || ch == 0x7F) {
                    out += "\\u00";
                    out += kHex[ch >> 4];
                    out += kHex[ch & 0xF];
                } else {
                    const std::size_t length = Utf8SequenceLength(text);
                    if (length == 0) {
                        out += "\\ufffd";
                        text.remove_prefix(1);
                        continue;
                    }
                    out += text.substr(0, length);
                    text.remove_prefix(length);
                    continue;
                }
        }
        // Only the single-byte escapes reach this line. The UTF-8 paths have already removed their
        // bytes and continued.
        text.remove_prefix(1);
    }
    out += '"';
}

void AppendJsonNumber(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    // Thirty-two bytes exceed the 24 characters of the longest shortest-form double, so the whole
    // result fits.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    out.append(buffer.data(), result.ptr);
}

void AppendJsonMember(std::string& out, std::string_view name, double v) {
    AppendJsonString(out, name);
    out += ':';
    AppendJsonNumber(out, v);
}

// Writes name:value pairs separated by commas, with no surrounding braces. An absent optional
// becomes NaN and so is written as null.
void AppendJsonNumberMembers(std::string& out, std::initializer_list<JsonNumberMember> members) {
    const char* separator = "";
    for (const auto& [name, value] : members) {
        out += separator;
        AppendJsonMember(out, name, value.value_or(std::numeric_limits<double>::quiet_NaN()));
        separator = ",";
    }
}

void AppendJsonMember(std::string& out, std::string_view name, std::string_view text) {
    AppendJsonString(out, name);
    out += ':';
    AppendJsonString(out, text);
}

// The reason member appears only when the interval is undefined. spansNoEffect appears only for a
// number-needed-to-treat row. Readers must treat both as optional.
void AppendIntervalJson(std::string& out, const IntervalRow& row) {
    out += "{\"defined\":";
    out += row.defined ? "true" : "false";
    out += ",\"lower\":";
    AppendJsonNumber(out, row.lower);
    out += ",\"upper\":";
    AppendJsonNumber(out, row.upper);
    out += ",\"method\":";
    AppendJsonString(out, row.method);
    if (!row.defined) {
        out += ",\"reason\":";
        AppendJsonString(out, row.reason);
    }
    if (row.kind == IntervalKind::NumberNeededToTreat) {
        out += ",\"spansNoEffect\":";
        out += row.spansNoEffect ? "true" : "false";
    }
    out += '}';
}

// Gives the same result as passing no interval rows.
std::string CalculationJson(const Calculation& calculation) {
    return CalculationJson(calculation, {});
}

namespace {

// Builds the whole object in one reserved string. options and posttest may be null; a null one
// leaves out its ci or posttest member.
std::string JsonOf(const Calculation& calculation, std::span<const IntervalRow> intervals,
                   const IntervalOptions* options, const PostTest* posttest) {
    std::string out;
    out.reserve(8192);
    out += "{\"messages\":[";
    for (std::size_t i = 0; i < calculation.check.messages.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        AppendJsonString(out, calculation.check.messages[i]);
    }
    out += "],\"stopped\":";
    out += calculation.check.stop ? "true" : "false";

    const ContingencyTable& t = calculation.table;
    // The totals come from the integer sums and are written with FormatInteger, not as doubles.
    out += ",\"totals\":{\"row1\":" + FormatInteger(t.Row1Sum);
    out += ",\"row2\":" + FormatInteger(t.Row2Sum);
    out += ",\"col1\":" + FormatInteger(t.Col1Sum);
    out += ",\"col2\":" + FormatInteger(t.Col2Sum);
    out += ",\"total\":" + FormatInteger(t.GrandSum);
    out += '}';
    if (options != nullptr) {
        out += ",\"ci\":{\"level\":";
        AppendJsonNumber(out, options->level);
        out += ",\"z\":";
        AppendJsonNumber(out, ZForLevel(options->level));
        out += ",\"method\":";
        AppendJsonString(out, ProportionMethodName(options->method));
        out += '}';
    }
    out += ",\"entries\":[";
    // Without a report, entries stays an empty array and report is written as null.
    if (calculation.report) {
        const ResultsReport& report = *calculation.report;
        for (int i = 0; i < report.size(); ++i) {
            if (i > 0) {
                out += ',';
            }
            out += "{\"label\":";
            AppendJsonString(out, report.Label(i));
            out += ",\"text\":";
            AppendJsonString(out, report.Entry(i));
            // shown and value are written only for entries that hold a number, so headings and the
            // footer get neither.
            if (const auto value = report.Value(i)) {
                out += ",\"shown\":";
                AppendJsonString(out, report.Shown(i));
                out += ",\"value\":";
                AppendJsonNumber(out, *value);
            }
            // Intervals are matched to entries by index, with one linear scan over the rows for
            // each entry.
            for (const IntervalRow& row : intervals) {
                if (row.entry == i) {
                    out += ",\"ci\":";
                    AppendIntervalJson(out, row);
                }
            }
            out += '}';
        }
    }
    out += "],\"report\":";
    if (calculation.report) {
        AppendJsonString(out, calculation.report->Text());
    } else {
        out += "null";
    }
    if (posttest != nullptr) {
        out += ",\"posttest\":";
        AppendPostTestJson(out, *posttest);
    }
    out += "}\n";
    return out;
}

}  // namespace

std::string CalculationJson(const Calculation& calculation,
                            std::span<const IntervalRow> intervals) {
    return JsonOf(calculation, intervals, nullptr, nullptr);
}

// States the interval settings in a ci member.
std::string CalculationJson(const Calculation& calculation, std::span<const IntervalRow> intervals,
                            const IntervalOptions& options) {
    return JsonOf(calculation, intervals, &options, nullptr);
}

// Takes both optional parts as pointers; a null pointer leaves that member out.
std::string CalculationJson(const Calculation& calculation, std::span<const IntervalRow> intervals,
                            const IntervalOptions* options, const PostTest* posttest) {
    return JsonOf(calculation, intervals, options, posttest);
}

}  // namespace kelvara
