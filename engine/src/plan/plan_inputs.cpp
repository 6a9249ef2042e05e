/*
 * Reads each study plan's named text inputs into that plan's input struct. An InputReader looks
 * each name up in the span, parses its text with ReadPlanNumber and records only the first
 * failure. Each Read function reads its fields in a fixed order, and that order decides which
 * error the caller sees. Result then hands back the filled struct, or nothing along with that
 * error. Values are only parsed here and not range-checked; validation such as ValidatePairedPlan
 * does that later.
 */
#include "kelvara/plan_inputs.h"

#include <string>

#include "kelvara/number_format.h"

namespace kelvara {

namespace {

// The inputs as they are read: the first thing wrong is kept.
struct InputReader {
    // A span does not own its elements, so the texts must outlive the reader.
    std::span<const PlanInputText> inputs;
    std::optional<PlanInputError> error;

    const PlanInputText* Find(std::string_view name) const {
        // A linear search: when a name is given twice, the first entry is used.
        for (const PlanInputText& input : inputs) {
            if (input.name == name) {
                return &input;
            }
        }
        return nullptr;
    }

    void Fail(const PlanInputError& wrong) {
        // Later failures are dropped, so the message describes the earliest problem in reading
        // order.
        if (!error) {
            error = wrong;
        }
    }

    std::optional<double> Optional(std::string_view name) {
        const PlanInputText* input = Find(name);
        // An absent name is not an error here; an unparseable one is.
        if (input == nullptr) {
            return std::nullopt;
        }
        const std::optional<double> value = ReadPlanNumber(input->text);
        if (!value) {
            Fail({PlanInputError::Kind::NotANumber, input->name, input->text, {}});
        }
        return value;
    }

    double Required(std::string_view name) {
        if (Find(name) == nullptr) {
            // The 0 returned for a missing value is never used, since the recorded error makes
            // Result discard the struct.
            Fail({PlanInputError::Kind::Missing, name, {}, {}});
        }
        return Optional(name).value_or(0);
    }

    // An absent level means 0.95; an unreadable one records NotANumber.
    double Level() { return Optional("level").value_or(0.95); }

    // An exact or paired plan is about the sensitivity or the specificity:
    // the one of the two given.
    PlanProportion Proportion() {
        // When neither name is given, the error is recorded and the plan falls back to
        // specificity.
        return OneOfTwo("sensitivity", "specificity") ? PlanProportion::Sensitivity
                                                      : PlanProportion::Specificity;
    }

    // Whether `first` is given rather than `second`; exactly one must be.
    bool OneOfTwo(std::string_view first, std::string_view second) {
        const bool given = Find(first) != nullptr;
        // Equal flags mean both names were given or neither was.
        if (given == (Find(second) != nullptr)) {
            Fail({PlanInputError::Kind::NotOneOfTwo, first, {}, second});
        }
        return given;
    }

    template <typename Input>
    std::optional<Input> Result(const Input& input, PlanInputError& wrong) const {
        // Any recorded error discards the whole struct.
        if (error) {
            wrong = *error;
            return std::nullopt;
        }
        return input;
    }
};

}  // namespace

std::optional<double> ReadPlanNumber(std::string_view text) {
    std::string digits(text);
    // A trailing percent sign divides by 100 through an added exponent: "95%" becomes "95e-2",
    // which reads as 0.95.
    if (!digits.empty() && digits.back() == '%') {
        digits.pop_back();
        // Text that already has an exponent is refused, because appending "e-2" would give a
        // second one.
        if (digits.find_first_of("eE") != std::string::npos) {
            return std::nullopt;
        }
        digits += "e-2";
    }
    // The number must span the whole text, so trailing characters, or a lone "%", are refused.
    if (digits.empty() || NumberLength(digits) != digits.size()) {
        return std::nullopt;
    }
    return TextToNumber(digits);
}

std::optional<PrecisionPlanInput> ReadPrecisionPlanInput(std::span<const PlanInputText> inputs,
                                                         PlanInputError& error) {
    InputReader reader{inputs, std::nullopt};
    PrecisionPlanInput input;
    // Both are optional here, and neither is tied to the other.
    input.sensitivity = reader.Optional("sensitivity");
    input.specificity = reader.Optional("specificity");
    input.prevalence = reader.Required("prevalence");
    input.halfWidth = reader.Required("width");
    input.level = reader.Level();
    return reader.Result(input, error);
}

std::optional<ExactPlanInput> ReadExactPlanInput(std::span<const PlanInputText> inputs,
                                                 PlanInputError& error) {
    InputReader reader{inputs, std::nullopt};
    ExactPlanInput input;
    input.proportion = reader.Proportion();
    // The expected value is read under the chosen name; if the choice failed, a Missing error may
    // follow, but the first error is kept.
    input.expected = reader.Required(PlanProportionName(input.proportion));
    input.minimum = reader.Required("minimum");
    input.power = reader.Required("power");
    input.level = reader.Level();
    return reader.Result(input, error);
}

std::optional<PairedPlanInput> ReadPairedPlanInput(std::span<const PlanInputText> inputs,
                                                   PlanInputError& error) {
    InputReader reader{inputs, std::nullopt};
    PairedPlanInput input;
    input.proportion = reader.Proportion();
    const bool sensitivity = input.proportion == PlanProportion::Sensitivity;
    input.first = reader.Required(sensitivity ? "sensitivity" : "specificity");
    // The second test is read under the same name with "2" appended, the key that
    // AppendPairedPlanJson writes back.
    input.second = reader.Required(sensitivity ? "sensitivity2" : "specificity2");
    // The other proportion's second test belongs to no plan of this one.
    if (const PlanInputText* other = reader.Find(sensitivity ? "specificity2" : "sensitivity2")) {
        // For example, "sensitivity" together with "specificity2" is reported against
        // "specificity2".
        reader.Fail({PlanInputError::Kind::WrongPair,
                     other->name,
                     {},
                     sensitivity ? "specificity" : "sensitivity"});
    }
    // When this is absent, PlanPaired assumes that the tests err independently.
    input.discordant = reader.Optional("discordant");
    input.power = reader.Required("power");
    input.prevalence = reader.Required("prevalence");
    input.level = reader.Level();
    return reader.Result(input, error);
}

std::optional<AucPlanInput> ReadAucPlanInput(std::span<const PlanInputText> inputs,
                                             PlanInputError& error) {
    InputReader reader{inputs, std::nullopt};
    AucPlanInput input;
    input.auc = reader.Required("auc");
    const bool width = reader.OneOfTwo("width", "power");
    input.goal = width ? AucPlanGoal::Width : AucPlanGoal::Power;
    if (width) {
        input.halfWidth = reader.Required("width");
        // A minimum belongs only to the power goal.
        if (const PlanInputText* minimum = reader.Find("minimum")) {
            reader.Fail({PlanInputError::Kind::WrongPair, minimum->name, {}, "power"});
        }
    } else {
        input.power = reader.Required("power");
        // Absent values keep the struct's own initial values, and so does the ratio below.
        input.minimum = reader.Optional("minimum").value_or(input.minimum);
    }
    input.ratio = reader.Optional("ratio").value_or(input.ratio);
    input.level = reader.Level();
    return reader.Result(input, error);
}

std::optional<AucPairedPlanInput> ReadAucPairedPlanInput(std::span<const PlanInputText> inputs,
                                                         PlanInputError& error) {
    InputReader reader{inputs, std::nullopt};
    AucPairedPlanInput input;
    input.auc = reader.Required("auc");
    input.auc2 = reader.Required("auc2");
    input.correlation = reader.Required("correlation");
    input.power = reader.Required("power");
    input.ratio = reader.Optional("ratio").value_or(input.ratio);
    input.level = reader.Level();
    return reader.Result(input, error);
}

}  // namespace kelvara
