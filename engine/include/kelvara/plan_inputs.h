// A study plan's inputs read from texts, as kelvara-report --plan and the
// page's request take them (kelvara/plan.h): each input named as the plan's
// JSON names it, its value a fraction ("0.9") or a percentage ("90%"). Each
// front end says what is wrong in its own words. Plain C++, no Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "kelvara/plan.h"

namespace kelvara {

// One input given: its name ("sensitivity", "specificity", "sensitivity2",
// "specificity2", "prevalence", "width", "minimum", "discordant", "power",
// "auc", "auc2", "correlation", "ratio" or "level") and its text. An input
// not given is left out; a value that is no text is given with an empty
// text, which is no number. Names a plan does not take are passed over.
struct PlanInputText {
    std::string_view name;
    std::string_view text;
};

// The first thing wrong with the inputs, in the order the plan takes them.
struct PlanInputError {
    enum class Kind : std::uint8_t {
        Missing,      // `name` is needed and not given
        NotANumber,   // the `text` of `name` is neither a fraction nor a percentage
        NotOneOfTwo,  // given both or neither of `name` and `with`: an exact
                      // or paired plan's "sensitivity" and "specificity", an
                      // auc plan's "width" and "power"
        WrongPair,    // `name` ("specificity2") given with the other proportion;
                      // it goes with `with` ("specificity"), as an auc
                      // plan's "minimum" goes with "power"
    };
    Kind kind = Kind::Missing;
    std::string_view name;
    std::string_view text;
    std::string_view with;
};

// What follows a text that is no number in the messages of both front ends.
inline constexpr std::string_view kPlanNumberAdvice =
    "is not a number; write a fraction (0.9) or a percentage (90%)";

// A fraction ("0.9") or a percentage ("90%"), the whole text one decimal
// number read as every number of the program is; the percentage's decimal
// point is moved by the exponent, so that "90%" reads as the very double of
// "0.9". A number out of range is read, for the plan's check to say why.
std::optional<double> ReadPlanNumber(std::string_view text);

// The inputs of each plan: the precision plan's "sensitivity" and/or
// "specificity", "prevalence", "width"; the exact plan's "sensitivity" or
// "specificity", "minimum", "power"; the paired plan's "sensitivity" and
// "sensitivity2" or "specificity" and "specificity2", "discordant" (may be
// left out), "power", "prevalence"; the auc plan's "auc", "width" or "power"
// (which chooses its goal), "minimum" with "power" (0.5 when left out),
// "ratio" (1 when left out); the auc-paired plan's "auc" and "auc2" (the
// areas of tests 1 and 2), "correlation" (of the two tests' results within
// each group), "power", "ratio" (1 when left out); each plan's "level"
// (0.95 when left out). Nothing, with `error` set, when one is wrong.
std::optional<PrecisionPlanInput> ReadPrecisionPlanInput(std::span<const PlanInputText> inputs,
                                                         PlanInputError& error);
std::optional<ExactPlanInput> ReadExactPlanInput(std::span<const PlanInputText> inputs,
                                                 PlanInputError& error);
std::optional<PairedPlanInput> ReadPairedPlanInput(std::span<const PlanInputText> inputs,
                                                   PlanInputError& error);
std::optional<AucPlanInput> ReadAucPlanInput(std::span<const PlanInputText> inputs,
                                             PlanInputError& error);
std::optional<AucPairedPlanInput> ReadAucPairedPlanInput(std::span<const PlanInputText> inputs,
                                                         PlanInputError& error);

}  // namespace kelvara
