/*
 * Turns the arguments into one checked HistoryCommand or throws HistoryError. Help is looked for
 * among all arguments first, then the version; only then is the first word taken as the command
 * and the rest as its options. An option is accepted only with its own command and only once, and
 * anything else ends in the same error. Dates pass through TakeDay and ParseDay, so later code
 * gets either a real day in a fixed form or an empty string for one not given.
 */
#include "history_options.h"

#include <charconv>

#include "core/day_key.h"

namespace ledgerix::historytool {

namespace {

const char* const kUsage = R"(Usage: ledgerix-history COMMAND [options]

Shows, exports and trims the history of balance readings that the Ledgerix service keeps.

  show [--days N]          a table of the last N calendar days up to today that have
                           readings (default 30): spent, topped up, the balance at the
                           day's end, and whether the day went over the daily budget
  export [--csv] [--from DATE] [--to DATE]
                           every reading of those days (both included; default: all)
                           as CSV on standard output
  forget --before DATE     deletes the readings of the days before DATE, without asking
  -h, --help               this help
  --version                the version

DATE is YYYY-MM-DD, the local day a reading counted for.
The hive is $LEDGERIX_REGISTRY, else $XDG_CONFIG_HOME/ledgerix/registry.db.
Exit status: 0 on success, 1 on any error.
)";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The option's value: the text after "=" in "--name=value", else the next argument.
std::string TakeValue(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
                      const std::optional<std::string>& inline_value) {
    // An inline value counts even when empty: "--days=" yields empty text and leaves the next
    // argument alone.
    if (inline_value) return *inline_value;
    if (i + 1 >= args.size()) throw HistoryError(std::string(name) + " needs a value");
    // i moves onto the value, so the caller's loop goes on with the argument after it.
    return args[++i];
}

std::string TakeDay(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
                    const std::optional<std::string>& inline_value) {
    const std::string text = TakeValue(args, i, name, inline_value);
    const auto day = ParseDay(text);
    if (!day) {
        throw HistoryError(std::string(name) + ": \"" + text +
                           "\" is not a date (YYYY-MM-DD, a real day)");
    }
    return *day;
}

Operation OperationOf(const std::string& word) {
    if (word == "show") return Operation::Show;
    if (word == "export") return Operation::Export;
    if (word == "forget") return Operation::Forget;
    throw HistoryError("unknown command \"" + word + "\" (show, export, forget; see --help)");
}

}  // namespace

std::optional<std::string> ParseDay(std::string_view text) {
    // DayNumber serves only as the test here; its result is dropped and the text kept.
    if (!DayNumber(text)) return std::nullopt;
    return std::string(text);
}

HistoryCommand ParseHistoryCommand(const std::vector<std::string>& args) {
    // Help wins wherever it stands, even after an unknown command or in the place of a value. The
    // empty braces give it because Help is the default operation.
    for (const auto& arg : args) {
        if (arg == "-h" || arg == "--help" || arg == "help") return {};
    }
    // A second pass, so that help beats --version in either order.
    for (const auto& arg : args) {
        if (arg == "--version") {
            HistoryCommand version;
            version.operation = Operation::Version;
            return version;
        }
    }
    // Must come before args.front() below, which needs at least one argument.
    if (args.empty()) throw HistoryError("no command given (show, export, forget; see --help)");
    HistoryCommand command;
    command.operation = OperationOf(args.front());
    // These two only catch a repeated option. The dates need no such flag, being empty until
    // given, but command.days starts at a valid 30 and cannot tell.
    bool csv = false;
    bool days = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inline_value;
        // Splits at the first "=", so "--days=7" becomes the name "--days" and the value "7", and
        // a further "=" stays in the value.
        if (const auto equals = name.find('='); name.starts_with("--") && equals != name.npos) {
            inline_value = name.substr(equals + 1);
            name.resize(equals);
        }
        const Operation op = command.operation;
        if (op == Operation::Show && name == "--days" && !days) {
            const std::string text = TakeValue(args, i, name, inline_value);
            int value = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), value);
            // Empty text already fails in from_chars, and the tests run from left to right, so
            // front() is never called on an empty string.
            if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
                value > kMaxShowDays || !IsDigit(text.front())) {
                throw HistoryError("--days: \"" + text + "\" is not a number of days from 1 to " +
                                   std::to_string(kMaxShowDays));
            }
            command.days = value;
            days = true;
        } else if (op == Operation::Export && name == "--csv" && !inline_value && !csv) {
            csv = true;
        } else if (op == Operation::Export && name == "--from" && command.from.empty()) {
            command.from = TakeDay(args, i, name, inline_value);
        } else if (op == Operation::Export && name == "--to" && command.to.empty()) {
            command.to = TakeDay(args, i, name, inline_value);
        } else if (op == Operation::Forget && name == "--before" && command.before.empty()) {
            command.before = TakeDay(args, i, name, inline_value);
        } else {
            // Names args[i] rather than name, so the user sees the argument whole, with any
            // "=value" part.
            throw HistoryError(args.front() + ": unexpected \"" + args[i] + "\" (see --help)");
        }
    }
    // For export an empty date means no limit; forget has no such reading, so it must be told
    // where to stop.
    if (command.operation == Operation::Forget && command.before.empty()) {
        throw HistoryError("forget needs --before DATE");
    }
    // Year first and fixed widths make text order the same as date order: "2024-02-10" comes after
    // "2024-02-09". Equal dates pass and mean a single day.
    if (!command.from.empty() && !command.to.empty() && command.from > command.to) {
        throw HistoryError("--from " + command.from + " is after --to " + command.to);
    }
    return command;
}

const char* HistoryUsage() {
    return kUsage;
}

}  // namespace ledgerix::historytool
