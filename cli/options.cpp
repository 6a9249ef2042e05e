/*
 * Turns the report command's arguments into Options, and the --level and --method texts into
 * interval options. Arguments not starting with '-', a lone "-", a negative number and everything
 * after "--" are cells. An option that takes a value accepts "--name VALUE" or "--name=VALUE"
 * through TakeValue. ParseOptions refuses a repeated option, then checks how --batch, --jobs,
 * --json and the cell count combine. ReadIntervalOptions checks that --method comes with --ci and
 * --level with --ci or --pretest, then ReadLevelAndMethod reads their values.
 */
#include "options.h"

#include <charconv>

#include "batch.h"

namespace kelvara::cli {

namespace {

// An option that takes a value, as "--name VALUE" or "--name=VALUE".
enum class ValueOption {
    Other,    // `args[i]` is not this option
    Taken,    // the value is in `value`, `i` is at the last argument used
    Missing,  // the option without its value, or with an empty one
};

ValueOption TakeValue(std::string_view name, std::span<const std::string_view> args, std::size_t& i,
                      std::string_view& value) {
    const std::string_view arg = args[i];
    // `i` moves only for the separate form. "--level" as the last argument and "--level=" are both
    // Missing, while "--levelx" is Other.
    if (arg == name) {
        if (i + 1 == args.size()) {
            return ValueOption::Missing;
        }
        value = args[++i];  // taken as it is, even "-" or "-x"
    } else if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
    } else {
        return ValueOption::Other;
    }
    return value.empty() ? ValueOption::Missing : ValueOption::Taken;
}

}  // namespace

// "-5" and "-.5" count as numbers; "-x", "-." and a lone "-" do not.
bool LooksLikeNegativeNumber(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-') {
        return false;
    }
    const char next = arg[1];
    return (next >= '0' && next <= '9') ||
           (next == '.' && arg.size() > 2 && arg[2] >= '0' && arg[2] <= '9');
}

std::optional<unsigned> ParseJobs(std::string_view text) {
    unsigned number = 0;
    // from_chars takes no sign or leading blank, so "+2" and " 2" fail. "2x" fails the end check,
    // and 0, an overflow or anything above kMaxBatchJobs fails the range check.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < 1 ||
        number > kMaxBatchJobs) {
        return std::nullopt;
    }
    return number;
}

bool TakeOptionValue(std::string_view name, std::span<const std::string_view> args, std::size_t& i,
                     std::optional<std::string_view>& slot, bool& bad) {
    std::string_view value;
    const ValueOption taken = TakeValue(name, args, i, value);
    if (taken == ValueOption::Other) {
        return false;
    }
    // Once set, `bad` stays set; a repeated option still overwrites `slot` with the later value.
    bad = bad || taken == ValueOption::Missing || slot.has_value();
    slot = value;
    return true;
}

bool TakeFlag(std::string_view name, std::string_view arg, bool& flag, bool& bad) {
    if (arg != name) {
        return false;
    }
    // A flag given twice sets `bad`, and `flag` stays true.
    bad = bad || flag;
    flag = true;
    return true;
}

std::optional<Options> ParseOptions(std::span<const std::string_view> args) {
    Options options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        std::string_view value;
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-" ||
            LooksLikeNegativeNumber(arg)) {
            // A cell is any argument after "--", an empty one, one not starting with '-', a lone
            // "-", or a negative number such as "-3".
            options.cells.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--ci") {
            options.ci = true;
        } else if (const ValueOption level = TakeValue("--level", args, i, value);
                   level != ValueOption::Other) {
            // A second --level, in either form, makes the whole parse fail.
            if (level == ValueOption::Missing || options.level) {
                return std::nullopt;
            }
            options.level = value;
        } else if (const ValueOption method = TakeValue("--method", args, i, value);
                   method != ValueOption::Other) {
            if (method == ValueOption::Missing || options.method) {
                return std::nullopt;
            }
            options.method = value;
        } else if (const ValueOption batch = TakeValue("--batch", args, i, value);
                   batch != ValueOption::Other) {
            if (batch == ValueOption::Missing || options.batch) {
                return std::nullopt;
            }
            options.batch = value;
        } else if (const ValueOption jobs = TakeValue("--jobs", args, i, value);
                   jobs != ValueOption::Other) {
            if (jobs == ValueOption::Missing || options.jobs) {
                return std::nullopt;
            }
            options.jobs = ParseJobs(value);
            // A --jobs value that ParseJobs refuses leaves `jobs` empty and fails the parse.
            if (!options.jobs) {
                return std::nullopt;
            }
        } else if (const ValueOption pretest = TakeValue("--pretest", args, i, value);
                   pretest != ValueOption::Other) {
            if (pretest == ValueOption::Missing || options.pretest) {
                return std::nullopt;
            }
            options.pretest = value;  // read by the command, which says what is wrong
        } else if (arg == "--help" || arg == "-h") {
            // --help returns at once, so later arguments are not looked at, but those before it
            // must already have parsed.
            options.help = true;
            return options;
        } else if (arg == "--version") {
            options.version = true;
            return options;
        } else {
            // Any other argument starting with '-' is an unknown option.
            return std::nullopt;
        }
    }
    // With --batch the counts come from the input, so cells and --json are refused. Without it
    // exactly four cells are needed and --jobs is refused.
    if (options.batch) {
        if (!options.cells.empty() || options.json) {
            return std::nullopt;
        }
    } else if (options.cells.size() != 4 || options.jobs) {
        return std::nullopt;
    }
    return options;
}

std::optional<IntervalOptions> ReadLevelAndMethod(std::optional<std::string_view> levelText,
                                                  std::optional<std::string_view> methodText,
                                                  std::string& error) {
    IntervalOptions chosen;
    // A level or method not given keeps the IntervalOptions default.
    if (levelText) {
        const std::optional<double> level = ParseLevel(*levelText);
        if (!level) {
            error = "bad level \"" + std::string(*levelText) +
                    "\"; valid levels: a fraction between 0 and 1 (0.9) or a percentage "
                    "between 0% and 100% (90%)";
            return std::nullopt;
        }
        chosen.level = *level;
    }
    if (methodText) {
        const std::optional<ProportionMethod> method = ParseProportionMethod(*methodText);
        if (!method) {
            error = "unknown method \"" + std::string(*methodText) +
                    "\"; valid methods: " + ProportionMethodList();
            return std::nullopt;
        }
        chosen.method = *method;
    }
    return chosen;
}

std::optional<IntervalOptions> ReadIntervalOptions(const Options& options, std::string& error) {
    // "--level 0.9 --pretest 0.2" passes here, while "--method x --pretest 0.2" fails because
    // --method needs --ci.
    if ((options.level && !options.ci && !options.pretest) || (options.method && !options.ci)) {
        error =
            "--level and --method choose how --ci forms the intervals (--level also the "
            "limits of --pretest); add --ci";
        return std::nullopt;
    }
    return ReadLevelAndMethod(options.level, options.method, error);
}

}  // namespace kelvara::cli
