// The request of a study plan, {"analysis": "plan", "plan": "precision" |
// "exact" | "paired" | "auc" | "auc-paired", the inputs named as the plan's
// JSON names them, "level"} (kelvara/request.h).
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../common/request_reading.h"
#include "kelvara/plan.h"
#include "kelvara/plan_inputs.h"
#include "kelvara/plan_svg.h"
#include "kelvara/report_json.h"

namespace kelvara {

namespace {

// How an input is named in a sentence.
std::string_view InputWords(std::string_view name) {
    if (name == "sensitivity") {
        return "expected sensitivity";
    }
    if (name == "specificity") {
        return "expected specificity";
    }
    if (name == "sensitivity2") {
        return "expected sensitivity of test 2";
    }
    if (name == "specificity2") {
        return "expected specificity of test 2";
    }
    if (name == "width") {
        return "half-width";
    }
    if (name == "minimum") {
        return "minimal acceptable value";
    }
    if (name == "auc") {
        return "expected area";
    }
    if (name == "auc2") {
        return "expected area of test 2";
    }
    if (name == "correlation") {
        return "correlation of the results";
    }
    if (name == "ratio") {
        return "ratio of patients without the disorder to those with it";
    }
    return name;
}

// The inputs of a request, by the names a plan reads. A value is a number
// (as its shortest text), or a text written as a fraction ("0.9") or a
// percentage ("90%"); an empty text, like null, is no value, and any other
// value is given as no number. `texts` holds the numbers' texts.
std::vector<PlanInputText> InputsOf(const JsonValue& request, std::vector<std::string>& texts) {
    constexpr std::string_view kNames[] = {
        "sensitivity", "specificity", "sensitivity2", "specificity2", "prevalence", "width",
        "minimum",     "discordant",  "power",        "auc",          "auc2",       "correlation",
        "ratio",       "level"};
    texts.assign(std::size(kNames), std::string());
    std::vector<PlanInputText> inputs;
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        const JsonValue* value = request.Find(kNames[i]);
        if (value == nullptr || value->type == JsonValue::Type::Null ||
            (value->type == JsonValue::Type::String && value->string.empty())) {
            continue;
        }
        CellText(*value, texts[i]);
        inputs.push_back({kNames[i], texts[i]});
    }
    return inputs;
}

// What is wrong with the inputs, in the page's words.
std::string ErrorWords(const PlanInputError& error) {
    const std::string name(InputWords(error.name));
    switch (error.kind) {
        case PlanInputError::Kind::Missing:
            return "give the " + name;
        case PlanInputError::Kind::NotANumber:
            return "the " + name + " \"" + std::string(error.text) + "\" " +
                   std::string(kPlanNumberAdvice);
        case PlanInputError::Kind::NotOneOfTwo:
            return "give either the " + name + " or the " + std::string(InputWords(error.with));
        case PlanInputError::Kind::WrongPair:
            break;
    }
    return "the " + name + " goes with the " + std::string(InputWords(error.with));
}

// The plan's JSON object with its plot, or the sentence of its error.
template <typename Plan, typename Input>
std::string PlanAnswer(const Input& input, std::optional<Plan> (*plan)(const Input&, std::string*),
                       void (*appendJson)(std::string&, const Plan&),
                       std::string (*svg)(const Plan&)) {
    std::string error;
    const std::optional<Plan> planned = plan(input, &error);
    if (!planned) {
        return ErrorAnswer(error);
    }
    std::string out;
    appendJson(out, *planned);
    OpenObjectForMembers(out);
    out += ',';
    AppendJsonMember(out, "plot", svg(*planned));
    out += "}\n";
    return out;
}

// The answer to a plan's request: its inputs read by `read`, then planned.
template <typename Plan, typename Input>
std::string AnswerInputs(const JsonValue& request,
                         std::optional<Input> (*read)(std::span<const PlanInputText>,
                                                      PlanInputError&),
                         std::optional<Plan> (*plan)(const Input&, std::string*),
                         void (*appendJson)(std::string&, const Plan&),
                         std::string (*svg)(const Plan&)) {
    std::vector<std::string> texts;
    const std::vector<PlanInputText> inputs = InputsOf(request, texts);
    PlanInputError error;
    const std::optional<Input> input = read(inputs, error);
    if (!input) {
        return ErrorAnswer(ErrorWords(error));
    }
    return PlanAnswer<Plan>(*input, plan, appendJson, svg);
}

}  // namespace

std::string AnswerPlan(const JsonValue& request) {
    const JsonValue* plan = request.Find("plan");
    const std::string_view name = plan != nullptr && plan->type == JsonValue::Type::String
                                      ? std::string_view(plan->string)
                                      : std::string_view();
    if (name == "precision") {
        return AnswerInputs<PrecisionPlan>(request, &ReadPrecisionPlanInput, &PlanPrecision,
                                           &AppendPrecisionPlanJson, &PrecisionPlanSvg);
    }
    if (name == "exact") {
        return AnswerInputs<ExactPlan>(request, &ReadExactPlanInput, &PlanExact,
                                       &AppendExactPlanJson, &ExactPlanSvg);
    }
    if (name == "paired") {
        return AnswerInputs<PairedPlan>(request, &ReadPairedPlanInput, &PlanPaired,
                                        &AppendPairedPlanJson, &PairedPlanSvg);
    }
    if (name == "auc") {
        return AnswerInputs<AucPlan>(request, &ReadAucPlanInput, &PlanAuc, &AppendAucPlanJson,
                                     &AucPlanSvg);
    }
    if (name == "auc-paired") {
        return AnswerInputs<AucPairedPlan>(request, &ReadAucPairedPlanInput, &PlanAucPaired,
                                           &AppendAucPairedPlanJson, &AucPairedPlanSvg);
    }
    return ErrorAnswer(
        "A plan needs \"plan\": \"precision\", \"exact\", \"paired\", \"auc\" or "
        "\"auc-paired\".");
}

}  // namespace kelvara
