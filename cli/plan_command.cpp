#include "plan_command.h"

#include <array>
#include <map>
#include <optional>
#include <string>

#include "kelvara/number_format.h"
#include "kelvara/plan.h"
#include "kelvara/report.h"

namespace kelvara::cli {

namespace {

enum class PlanKind { Precision, Exact, Paired };

// The options each plan takes, besides --plan, --json and --level.
constexpr std::array<std::string_view, 4> kPrecisionOptions = {"--sensitivity", "--specificity",
                                                               "--prevalence", "--width"};
constexpr std::array<std::string_view, 4> kExactOptions = {"--sensitivity", "--specificity",
                                                           "--minimum", "--power"};
constexpr std::array<std::string_view, 7> kPairedOptions = {
    "--sensitivity", "--sensitivity2", "--specificity", "--specificity2",
    "--discordant",  "--power",        "--prevalence"};

// The arguments read: the plan, --json, and every "--name value" as given.
struct PlanArgs {
    std::optional<PlanKind> kind;
    std::string_view kindText;
    bool json = false;
    std::map<std::string_view, std::string_view> values;
};

// Why the command stops: the message after "kelvara-report: ".
struct Failure {
    std::string message;
};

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
    return std::nullopt;
}

std::span<const std::string_view> OptionsOf(PlanKind kind) {
    switch (kind) {
        case PlanKind::Precision:
            return kPrecisionOptions;
        case PlanKind::Exact:
            return kExactOptions;
        case PlanKind::Paired:
            break;
    }
    return kPairedOptions;
}

// Splits "--name=value" or takes the value from the next argument.
std::optional<Failure> ReadArgs(std::span<const std::string_view> args, PlanArgs& read) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--json") {
            read.json = true;
            continue;
        }
        if (!arg.starts_with("--")) {
            return Failure{"unexpected argument \"" + std::string(arg) + "\" with --plan"};
        }
        std::string_view name = arg;
        std::string_view value;
        if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        }
        if (value.empty()) {
            return Failure{std::string(name) + " needs a value"};
        }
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
        return Failure{"--plan needs a value: precision, exact or paired"};
    }
    read.kindText = plan->second;
    read.kind = ParseKind(plan->second);
    if (!read.kind) {
        return Failure{"unknown plan \"" + std::string(plan->second) +
                       "\"; valid plans: precision, exact, paired"};
    }
    const std::span<const std::string_view> allowed = OptionsOf(*read.kind);
    for (const auto& [name, value] : read.values) {
        if (name == "--plan" || name == "--level") {
            continue;
        }
        bool known = false;
        for (const std::string_view option : allowed) {
            known = known || option == name;
        }
        if (!known) {
            return Failure{std::string(name) + " is not an option of --plan " +
                           std::string(read.kindText)};
        }
    }
    return std::nullopt;
}

// A fraction (0.9) or a percentage (90%): the percentage's decimal point is
// moved by the exponent, so that "90%" reads as the very double of "0.9".
std::optional<double> ReadNumber(std::string_view text) {
    std::string digits(text);
    if (!digits.empty() && digits.back() == '%') {
        digits.pop_back();
        if (digits.find_first_of("eE") != std::string::npos) {
            return std::nullopt;
        }
        digits += "e-2";
    }
    // The whole text one decimal number, read as every number of the
    // program is (the same on every platform).
    if (digits.empty() || NumberLength(digits) != digits.size()) {
        return std::nullopt;
    }
    return TextToNumber(digits);
}

// The value of an option, when given; a failure for a text that is no
// number.
struct Reader {
    const PlanArgs& read;
    std::optional<Failure> failure;

    std::optional<double> Optional(std::string_view name) {
        const auto found = read.values.find(name);
        if (found == read.values.end()) {
            return std::nullopt;
        }
        const std::optional<double> v = ReadNumber(found->second);
        if (!v && !failure) {
            failure = Failure{std::string(name) + ": \"" + std::string(found->second) +
                              "\" is not a number; write a fraction (0.9) or a percentage (90%)"};
        }
        return v;
    }

    double Required(std::string_view name) {
        if (!read.values.contains(name) && !failure) {
            failure =
                Failure{"--plan " + std::string(read.kindText) + " needs " + std::string(name)};
        }
        return Optional(name).value_or(0);
    }

    double Level() { return Optional("--level").value_or(0.95); }
};

void WriteText(std::ostream& out, const ResultTable& table, const std::string& sentence) {
    std::string text = ResultTableText(table, kLineEnd);
    text += kLineEnd;
    text += sentence;
    text += kLineEnd;
    out << text;
}

// Which proportion an exact or paired plan is about: --sensitivity or
// --specificity, one of them.
std::optional<PlanProportion> ChooseProportion(const PlanArgs& read, Reader& reader) {
    const bool sensitivity = read.values.contains("--sensitivity");
    const bool specificity = read.values.contains("--specificity");
    if (sensitivity == specificity && !reader.failure) {
        reader.failure = Failure{"--plan " + std::string(read.kindText) +
                                 " needs either --sensitivity or --specificity"};
    }
    return sensitivity ? PlanProportion::Sensitivity : PlanProportion::Specificity;
}

std::optional<Failure> RunPrecision(const PlanArgs& read, std::ostream& out) {
    Reader reader{read, std::nullopt};
    PrecisionPlanInput input;
    input.sensitivity = reader.Optional("--sensitivity");
    input.specificity = reader.Optional("--specificity");
    input.prevalence = reader.Required("--prevalence");
    input.halfWidth = reader.Required("--width");
    input.level = reader.Level();
    if (reader.failure) {
        return reader.failure;
    }
    std::string error;
    const std::optional<PrecisionPlan> plan = PlanPrecision(input, &error);
    if (!plan) {
        return Failure{error};
    }
    if (read.json) {
        std::string json;
        AppendPrecisionPlanJson(json, *plan);
        out << json << '\n';
    } else {
        WriteText(out, PrecisionPlanTable(*plan), PrecisionPlanSentence(*plan));
    }
    return std::nullopt;
}

std::optional<Failure> RunExact(const PlanArgs& read, std::ostream& out) {
    Reader reader{read, std::nullopt};
    ExactPlanInput input;
    input.proportion = *ChooseProportion(read, reader);
    input.expected = reader.Required(
        input.proportion == PlanProportion::Sensitivity ? "--sensitivity" : "--specificity");
    input.minimum = reader.Required("--minimum");
    input.power = reader.Required("--power");
    input.level = reader.Level();
    if (reader.failure) {
        return reader.failure;
    }
    std::string error;
    const std::optional<ExactPlan> plan = PlanExact(input, &error);
    if (!plan) {
        return Failure{error};
    }
    if (read.json) {
        std::string json;
        AppendExactPlanJson(json, *plan);
        out << json << '\n';
    } else {
        WriteText(out, ExactPlanTable(*plan), ExactPlanSentence(*plan));
    }
    return std::nullopt;
}

std::optional<Failure> RunPaired(const PlanArgs& read, std::ostream& out) {
    Reader reader{read, std::nullopt};
    PairedPlanInput input;
    input.proportion = *ChooseProportion(read, reader);
    const bool sensitivity = input.proportion == PlanProportion::Sensitivity;
    input.first = reader.Required(sensitivity ? "--sensitivity" : "--specificity");
    input.second = reader.Required(sensitivity ? "--sensitivity2" : "--specificity2");
    if (read.values.contains(sensitivity ? "--specificity2" : "--sensitivity2") &&
        !reader.failure) {
        reader.failure = Failure{sensitivity ? "--specificity2 goes with --specificity"
                                             : "--sensitivity2 goes with --sensitivity"};
    }
    input.discordant = reader.Optional("--discordant");
    input.power = reader.Required("--power");
    input.prevalence = reader.Required("--prevalence");
    input.level = reader.Level();
    if (reader.failure) {
        return reader.failure;
    }
    std::string error;
    const std::optional<PairedPlan> plan = PlanPaired(input, &error);
    if (!plan) {
        return Failure{error};
    }
    if (read.json) {
        std::string json;
        AppendPairedPlanJson(json, *plan);
        out << json << '\n';
    } else {
        WriteText(out, PairedPlanTable(*plan), PairedPlanSentence(*plan));
    }
    return std::nullopt;
}

}  // namespace

int RunPlanCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    PlanArgs read;
    std::optional<Failure> failure = ReadArgs(args, read);
    if (!failure) {
        failure = CheckOptions(read);
    }
    if (!failure) {
        switch (*read.kind) {
            case PlanKind::Precision:
                failure = RunPrecision(read, out);
                break;
            case PlanKind::Exact:
                failure = RunExact(read, out);
                break;
            case PlanKind::Paired:
                failure = RunPaired(read, out);
                break;
        }
    }
    if (failure) {
        err << "kelvara-report: " << failure->message << '\n';
        return 2;
    }
    out.flush();
    return 0;
}

}  // namespace kelvara::cli
