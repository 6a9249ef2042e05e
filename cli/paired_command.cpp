#include "paired_command.h"

#include <optional>
#include <string>
#include <vector>

#include "kelvara/paired.h"
#include "kelvara/result_table.h"
#include "options.h"

namespace kelvara::cli {

namespace {

struct PairedArguments {
    bool json = false;
    std::optional<std::string_view> level;
    std::optional<std::string_view> method;
    std::vector<std::string_view> counts;
};

// "-5" and "-.5" are counts (bad ones), not options.
bool LooksLikeNegativeNumber(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-') {
        return false;
    }
    const char next = arg[1];
    return (next >= '0' && next <= '9') ||
           (next == '.' && arg.size() > 2 && arg[2] >= '0' && arg[2] <= '9');
}

// Takes the value of `name` given as "--name VALUE" or "--name=VALUE" into
// `slot`. False when `args[i]` is not the option; sets `bad` for an option
// without a value, with an empty one, or given twice.
bool TakeValue(std::string_view name, std::span<const std::string_view> args, std::size_t& i,
               std::optional<std::string_view>& slot, bool& bad) {
    const std::string_view arg = args[i];
    std::string_view value;
    if (arg == name) {
        if (i + 1 == args.size()) {
            bad = true;
            return true;
        }
        value = args[++i];
    } else if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
    } else {
        return false;
    }
    bad = bad || value.empty() || slot.has_value();
    slot = value;
    return true;
}

// The arguments, or nothing when they are not --paired's.
std::optional<PairedArguments> ParsePairedArguments(std::span<const std::string_view> args) {
    PairedArguments parsed;
    bool paired = false;
    bool optionsEnded = false;
    bool bad = false;
    for (std::size_t i = 0; i < args.size() && !bad; ++i) {
        const std::string_view arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-" ||
            LooksLikeNegativeNumber(arg)) {
            parsed.counts.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--paired" && !paired) {
            paired = true;
        } else if (arg == "--json" && !parsed.json) {
            parsed.json = true;
        } else if (!TakeValue("--level", args, i, parsed.level, bad) &&
                   !TakeValue("--method", args, i, parsed.method, bad)) {
            bad = true;
        }
    }
    if (bad || !paired) {
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

int RunPairedCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    const std::optional<PairedArguments> parsed = ParsePairedArguments(args);
    if (!parsed || parsed->counts.size() != kPairedCellCount) {
        err << kPairedUsage;
        return 2;
    }
    std::string error;
    const std::optional<IntervalOptions> options =
        ReadLevelAndMethod(parsed->level, parsed->method, error);
    const std::optional<PairedTable> table =
        options ? ReadPairedTable(parsed->counts, error) : std::nullopt;
    if (!table) {
        err << "kelvara-report: " << error << '\n';
        return 2;
    }
    const PairedComparison comparison = ComparePairedTests(*table, *options);
    std::string text;
    if (parsed->json) {
        AppendPairedComparisonJson(text, comparison);
        text += '\n';
    } else {
        for (const ResultTable& result : PairedResultTables(comparison)) {
            AppendResultTableText(text, result, "\r\n");
        }
    }
    out << text;
    out.flush();
    return 0;
}

}  // namespace kelvara::cli
