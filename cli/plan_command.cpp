/*
 * Works out a study plan from command-line options in three stages, and each stage may stop with a
 * Failure. ReadArgs gathers every "--name value" into one map. CheckOptions checks the --plan kind
 * and that each name belongs to that kind. RunPlan, instantiated once per kind with that kind's
 * functions, reads the inputs, makes the plan and writes it. The first Failure becomes one line on
 * err and status 2; only a full run flushes out and returns 0.
 */
#include "plan_command.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kelvara/plan.h"
#include "kelvara/plan_inputs.h"
#include "kelvara/report.h"

namespace kelvara::cli {

namespace {

enum class PlanKind { Precision, Exact, Paired, Auc, AucPaired };

// The options each plan takes, besides --plan, --json and --level.
constexpr std::array<std::string_view, 4> kPrecisionOptions = {"--sensitivity", "--specificity",
                                                               "--prevalence", "--width"};
constexpr std::array<std::string_view, 4> kExactOptions = {"--sensitivity", "--specificity",
                                                           "--minimum", "--power"};
// These lists only gate which names a plan accepts; which of them are required, or must come in
// pairs, is decided by the plan's input reader and reported back through PlanInputError.
constexpr std::array<std::string_view, 7> kPairedOptions = {
    "--sensitivity", "--sensitivity2", "--specificity", "--specificity2",
    "--discordant",  "--power",        "--prevalence"};
constexpr std::array<std::string_view, 5> kAucOptions = {"--auc", "--width", "--power",
                                                         "--minimum", "--ratio"};
constexpr std::array<std::string_view, 5> kAucPairedOptions = {"--auc", "--auc2", "--correlation",
                                                               "--power", "--ratio"};

// The arguments read: the plan, --json, and every "--name value" as given.
struct PlanArgs {
    // Empty until CheckOptions parses the --plan value; kindText keeps that value as typed, for
    // messages.
    std::optional<PlanKind> kind;
    std::string_view kindText;
    bool json = false;
    // Holds --plan and --level too. Because it is a std::map, it orders entries by name, so
    // InputsOf yields inputs alphabetically rather than in command-line order.
    std::map<std::string_view, std::string_view> values;
};

// Why the command stops: the message after "kelvara-report: ".
struct Failure {
    std::string message;
};

// An exact, case-sensitive match: "Exact" or "AUC" gives nothing.
std::optional<PlanKind> ParseKind(std::string_view text) {
    if (text == "precision") {
        return PlanKind::Precision;
    }
    if (text == "exact") {
        return PlanKind::Exact;
    }
    if (text == "paired") {
        return PlanKind::Paired;
    }
    if (text == "auc") {
        return PlanKind::Auc;
    }
    if (text == "auc-paired") {
        return PlanKind::AucPaired;
    }
    return std::nullopt;
}

std::span<const std::string_view> OptionsOf(PlanKind kind) {
    switch (kind) {
        case PlanKind::Precision:
            return kPrecisionOptions;
        case PlanKind::Exact:
            return kExactOptions;
        case PlanKind::Paired:
            return kPairedOptions;
        case PlanKind::Auc:
            return kAucOptions;
        case PlanKind::AucPaired:
            // AucPaired breaks out of the switch so that every path, including a value outside the
            // enumerators, returns a list.
            break;
    }
    return kAucPairedOptions;
}

// Splits "--name=value" or takes the value from the next argument.
std::optional<Failure> ReadArgs(std::span<const std::string_view> args, PlanArgs& read) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // --json may appear anywhere and any number of times.
        if (arg == "--json") {
            read.json = true;
            continue;
        }
        if (!arg.starts_with("--")) {
            return Failure{"unexpected argument \"" + std::string(arg) + "\" with --plan"};
        }
        std::string_view name = arg;
        std::string_view value;
        // "--width=0.1" splits into "--width" and "0.1". "--width 0.1" takes the next argument
        // whatever it is, so "--width --json" gives --width the value "--json".
        if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        }
        // Reached by "--width=" or by a name that is the last argument.
        if (value.empty()) {
            return Failure{std::string(name) + " needs a value"};
        }
        // Catches repeats in either spelling, such as "--width=1 --width 2".
        if (!read.values.emplace(name, value).second) {
            return Failure{std::string(name) + " is given twice"};
        }
    }
    return std::nullopt;
}

// Checks the plan's name and that every option belongs to it.
std::optional<Failure> CheckOptions(PlanArgs& read) {
    const auto plan = read.values.find("--plan");
    if (plan == read.values.end()) {
        return Failure{"--plan needs a value: precision, exact, paired, auc or auc-paired"};
    }
    read.kindText = plan->second;
    read.kind = ParseKind(plan->second);
    if (!read.kind) {
        return Failure{"unknown plan \"" + std::string(plan->second) +
                       "\"; valid plans: precision, exact, paired, auc, auc-paired"};
    }
    const std::span<const std::string_view> allowed = OptionsOf(*read.kind);
    // --level needs no listing because every plan takes it; it still reaches the plan's input
    // reader through InputsOf as "level".
    for (const auto& [name, value] : read.values) {
        if (name == "--plan" || name == "--level") {
            continue;
        }
        bool known = false;
        for (const std::string_view option : allowed) {
            // A linear scan; the lists hold at most seven names.
            known = known || option == name;
        }
        if (!known) {
            return Failure{std::string(name) + " is not an option of --plan " +
                           std::string(read.kindText)};
        }
    }
    return std::nullopt;
}

// The plan's inputs: every option but --plan, by its name without "--".
std::vector<PlanInputText> InputsOf(const PlanArgs& read) {
    std::vector<PlanInputText> inputs;
    for (const auto& [name, value] : read.values) {
        if (name != "--plan") {
            // Every name starts with "--", as ReadArgs made sure, so substr(2) turns "--minimum"
            // into "minimum".
            inputs.push_back({name.substr(2), value});
        }
    }
    return inputs;
}

// What is wrong with the inputs, in the command line's words.
Failure FailureOf(const PlanArgs& read, const PlanInputError& error) {
    // error.name carries no dashes, so they are put back for the message.
    const std::string option = "--" + std::string(error.name);
    switch (error.kind) {
        case PlanInputError::Kind::Missing:
            return {"--plan " + std::string(read.kindText) + " needs " + option};
        case PlanInputError::Kind::NotANumber:
            return {option + ": \"" + std::string(error.text) + "\" " +
                    std::string(kPlanNumberAdvice)};
        case PlanInputError::Kind::NotOneOfTwo:
            return {"--plan " + std::string(read.kindText) + " needs either " + option +
                    " or --" + std::string(error.with)};
        // WrongPair leaves the switch so that the function returns on every path.
        case PlanInputError::Kind::WrongPair:
            break;
    }
    return {option + " goes with --" + std::string(error.with)};
}

void WriteText(std::ostream& out, const ResultTable& table, const std::string& sentence) {
    // The sentence follows the table after one extra line end, and it ends with one itself.
    std::string text = ResultTableText(table, kLineEnd);
    text += kLineEnd;
    text += sentence;
    text += kLineEnd;
    out << text;
}

// Reads the inputs by `readInput`, makes the plan and writes its table and
// sentence, or its JSON.
template <typename Plan, typename Input>
std::optional<Failure> RunPlan(const PlanArgs& read, std::ostream& out,
                               std::optional<Input> (*readInput)(std::span<const PlanInputText>,
                                                                 PlanInputError&),
                               std::optional<Plan> (*plan)(const Input&, std::string*),
                               void (*appendJson)(std::string&, const Plan&),
                               ResultTable (*table)(const Plan&),
                               std::string (*sentence)(const Plan&)) {
    // Filled by readInput only when it fails; FailureOf turns it into the message.
    PlanInputError inputError;
    const std::optional<Input> input = readInput(InputsOf(read), inputError);
    if (!input) {
        return FailureOf(read, inputError);
    }
    std::string error;
    const std::optional<Plan> planned = plan(*input, &error);
    // The planner's own message in error is passed on as it stands.
    if (!planned) {
        return Failure{error};
    }
    if (read.json) {
        std::string json;
        appendJson(json, *planned);
        // JSON ends with '\n', whereas the text form uses kLineEnd.
        out << json << '\n';
    } else {
        WriteText(out, table(*planned), sentence(*planned));
    }
    return std::nullopt;
}

}  // namespace

int RunPlanCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    PlanArgs read;
    // ReadArgs stops only on shape: a bare word, a missing value or a repeat. An unknown option
    // name is caught only later, by CheckOptions.
    std::optional<Failure> failure = ReadArgs(args, read);
    if (!failure) {
        failure = CheckOptions(read);
    }
    if (!failure) {
        // kind holds a value, because CheckOptions never returns without a Failure unless it has
        // set kind.
        switch (*read.kind) {
            case PlanKind::Precision:
                failure = RunPlan<PrecisionPlan>(read, out, &ReadPrecisionPlanInput, &PlanPrecision,
                                                 &AppendPrecisionPlanJson, &PrecisionPlanTable,
                                                 &PrecisionPlanSentence);
                break;
            case PlanKind::Exact:
                failure =
                    RunPlan<ExactPlan>(read, out, &ReadExactPlanInput, &PlanExact,
                                       &AppendExactPlanJson, &ExactPlanTable, &ExactPlanSentence);
                break;
            case PlanKind::Paired:
                failure = RunPlan<PairedPlan>(read, out, &ReadPairedPlanInput, &PlanPaired,
                                              &AppendPairedPlanJson, &PairedPlanTable,
                                              &PairedPlanSentence);
                break;
            case PlanKind::Auc:
                failure = RunPlan<AucPlan>(read, out, &ReadAucPlanInput, &PlanAuc,
                                           &AppendAucPlanJson, &AucPlanTable, &AucPlanSentence);
                break;
            case PlanKind::AucPaired:
                failure = RunPlan<AucPairedPlan>(read, out, &ReadAucPairedPlanInput,
                                                 &PlanAucPaired, &AppendAucPairedPlanJson,
                                                 &AucPairedPlanTable, &AucPairedPlanSentence);
                break;
        }
    }
    if (failure) {
        err << "kelvara-report: " << failure->message << '\n';
        return 2;
    }
    // Output is flushed only on success; RunPlan writes to out only after the plan is made.
    out.flush();
    return 0;
}

}  // namespace kelvara::cli
