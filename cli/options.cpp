#include "options.h"

namespace kelvara::cli {

namespace {

// "-5", "-.5" and "-0" are cell texts, not options.
bool LooksLikeNegativeNumber(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-') {
        return false;
    }
    const char next = arg[1];
    return (next >= '0' && next <= '9') ||
           (next == '.' && arg.size() > 2 && arg[2] >= '0' && arg[2] <= '9');
}

}  // namespace

std::optional<Options> ParseOptions(std::span<const std::string_view> args) {
    Options options;
    bool optionsEnded = false;
    constexpr std::string_view kBatchEquals = "--batch=";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-" ||
            LooksLikeNegativeNumber(arg)) {
            options.cells.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--ci") {
            options.ci = true;
        } else if (arg == "--batch" || arg.starts_with(kBatchEquals)) {
            if (options.batch) {
                return std::nullopt;
            }
            if (arg == "--batch") {
                if (i + 1 == args.size()) {
                    return std::nullopt;
                }
                options.batch = args[++i];  // taken as it is, even "-" or "-x"
            } else {
                options.batch = arg.substr(kBatchEquals.size());
            }
            if (options.batch->empty()) {
                return std::nullopt;
            }
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        } else if (arg == "--version") {
            options.version = true;
            return options;
        } else {
            return std::nullopt;
        }
    }
    if (options.batch) {
        if (!options.cells.empty() || options.json) {
            return std::nullopt;
        }
    } else if (options.cells.size() != 4) {
        return std::nullopt;
    }
    return options;
}

}  // namespace kelvara::cli
