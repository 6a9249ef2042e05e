// The one entry to every analysis: reads the request and hands it to its
// analysis, whose folder holds the reading of the rest (common/request_reading.h).
#include "kelvara/request.h"

#include <optional>
#include <string>

#include "common/request_reading.h"
#include "kelvara/json_reader.h"

namespace kelvara {

std::string AnswerRequest(std::string_view request) {
    std::string error;
    const std::optional<JsonValue> value = ParseJson(request, error);
    if (!value) {
        return ErrorAnswer("The request is not JSON: " + error + ".");
    }
    if (value->type != JsonValue::Type::Object) {
        return ErrorAnswer("The request must be a JSON object.");
    }
    const JsonValue* analysis = value->Find("analysis");
    if (analysis == nullptr || analysis->type != JsonValue::Type::String) {
        return ErrorAnswer("The request must name its \"analysis\".");
    }
    const std::string& name = analysis->string;
    if (name == "table") {
        return AnswerTable(*value);
    }
    if (name == "paired") {
        return AnswerPaired(*value);
    }
    if (name == "plan") {
        return AnswerPlan(*value);
    }
    if (name == "pool") {
        return AnswerPool(*value);
    }
    if (name == "roc") {
        return AnswerRoc(*value);
    }
    return ErrorAnswer("There is no analysis named \"" + name + "\".");
}

}  // namespace kelvara
