/*
 * Reads the members that the page's requests share from a parsed JsonValue, and writes the JSON
 * pieces that the analyses' answers share. When a member is absent, the readers leave their output
 * as it was. A member that is given but not valid is reported by a false return with `error` set,
 * or in PretestChoice's own fields. OpenObjectForMembers reopens a finished object,
 * AppendTablesMember adds a member to it, and the caller closes it again.
 */
#include "request_reading.h"

#include <array>
#include <charconv>

#include "kelvara/report_json.h"

namespace kelvara {

std::string ErrorAnswer(std::string_view message) {
    std::string out = "{\"error\":";
    AppendJsonString(out, message);
    out += '}';
    return out;
}

bool CellText(const JsonValue& value, std::string& text) {
    if (value.type == JsonValue::Type::String) {
        text = value.string;
        return true;
    }
    if (value.type == JsonValue::Type::Number) {
        // to_chars with no format writes the shortest text that reads back to the same double, so
        // 12.0 becomes "12" and 0.1 stays "0.1".
        std::array<char, 32> buffer;  // written by to_chars before it is read
        text.assign(buffer.data(),
                    std::to_chars(buffer.data(), buffer.data() + buffer.size(), value.number).ptr);
        return true;
    }
    return false;
}

bool ReadIntervalChoices(const JsonValue& request, IntervalOptions& options, std::string& error) {
    if (const JsonValue* level = request.Find("level"); level != nullptr) {
        std::optional<double> value;
        // A number that IsValidLevel refuses, or any type other than number or text, leaves
        // `value` empty and so reaches the error below.
        if (level->type == JsonValue::Type::Number && IsValidLevel(level->number)) {
            value = level->number;
        } else if (level->type == JsonValue::Type::String) {
            value = ParseLevel(level->string);
        }
        if (!value) {
            error = "The level must be a number strictly between 0 and 1, or a percentage.";
            return false;
        }
        options.level = *value;
    }
    // The method is read only after a valid or absent level, so when the method is bad `options`
    // may already hold the new level.
    if (const JsonValue* method = request.Find("method"); method != nullptr) {
        const std::optional<ProportionMethod> value = method->type == JsonValue::Type::String
                                                          ? ParseProportionMethod(method->string)
                                                          : std::nullopt;
        if (!value) {
            error = "The method must be one of " + ProportionMethodList() + ".";
            return false;
        }
        options.method = *value;
    }
    return true;
}

PretestChoice ReadPretestChoice(const JsonValue& request) {
    PretestChoice choice;
    const JsonValue* pretest = request.Find("pretest");
    if (pretest == nullptr || pretest->type == JsonValue::Type::Null) {
        return choice;
    }
    choice.given = true;
    if (pretest->type == JsonValue::Type::Number) {
        // The test is written negated so that NaN fails it too. The number still goes into
        // `reading`, so the caller must look at `error`.
        if (!(pretest->number > 0 && pretest->number < 1)) {
            choice.error = "The pre-test probability must lie between 0 and 1, both excluded.";
        }
        choice.reading = {true, pretest->number, {}};
    } else if (pretest->type == JsonValue::Type::String && pretest->string == "prevalence") {
        choice.prevalence = true;
        choice.reading.ok = true;
    } else if (pretest->type == JsonValue::Type::String) {
        choice.fromText = true;
        choice.text = pretest->string;
        choice.reading = ReadPretest(choice.text, PretestScale::Percent);
    } else {
        choice.error = "The pre-test probability must be a number or a text.";
    }
    return choice;
}

bool RequestFlag(const JsonValue& request, std::string_view name) {
    const JsonValue* flag = request.Find(name);
    // Only a JSON true counts; the text "true" or the number 1 gives false.
    return flag != nullptr && flag->type == JsonValue::Type::Bool && flag->boolean;
}

void OpenObjectForMembers(std::string& out) {
    // Cuts at the last '}', dropping it and anything after it, so `out` must contain a '}'.
    out.resize(out.rfind('}'));
}

void AppendTablesMember(std::string& out, std::span<const ResultTable> tables) {
    // The leading comma needs the object to hold a member already.
    out += ",\"tables\":[";
    for (std::size_t i = 0; i < tables.size(); ++i) {
        out += i > 0 ? "," : "";
        AppendResultTableJson(out, tables[i]);
    }
    out += ']';
}

}  // namespace kelvara
