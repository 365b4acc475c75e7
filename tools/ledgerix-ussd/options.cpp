/*
 * Turns the command-line arguments into an Options value, or into an error text that quotes or
 * names what was refused. ParseOptions walks the arguments and hands each to TakeOption, which
 * looks the name up in two tables: switches that set a bool, and options whose setter checks the
 * argument after them and stores it. A setter writes its field only once the text has passed, and
 * the first refusal ends the parse. Durations go through ParseDuration, which keeps them within
 * kLongestDuration.
 */
#include "options.h"

#include "core/ussd_settings.h"

#include <charconv>
#include <limits>

namespace ledgerix::ussd {

// The defaults, the option names and the exit status are written out by hand here, so a change to
// the tables below or to the defaults in Options has to be made in this text too.
const char* const kUsage = R"(Usage: ledgerix-ussd [options]

Asks the modem for the balance with a USSD request through ModemManager and appends
"HH:MM:SS ussd <balance> <payment date>" to the dialer log that Ledgerix watches.

  --code CODE          the USSD request, e.g. *100# (default: the operator's balance
                       check from mobile-broadband-provider-info)
  --modem INDEX|PATH   the modem: its index (0 for .../Modem/0) or its object path
                       (default: the first modem)
  --log PATH           the log to append to (default: the log chosen in the settings)
  --pattern REGEX      the amount is the first group of REGEX (default: the first number)
  --payday D           the payment date is the next D-th of a month (default: the first
                       date in the reply, else none)
  --timeout DURATION   give up waiting for the reply, and then for the log's lock,
                       after this long each (default 30s)
  --every DURATION     ask again at this interval until stopped, e.g. 30m
  --providers FILE     the provider database (default
                       /usr/share/mobile-broadband-provider-info/serviceproviders.xml)
  --install-autostart  start ledgerix-ussd with the other options at every login
  --remove-autostart   no longer start it at login, and end the one asking at an interval
  --check              ask once and print the reply, the amount and date found, or the
                       failure, one "name<TAB>value" a line; no log is written
  --reply TEXT         with --check: read TEXT as the reply instead of asking the modem
  --lookup MCCMNC      print the balance request the provider database gives the operator
  -h, --help           this help
  --version            the version

DURATION is a number with a unit: 500ms, 45s, 30m, 2h, 1d, or several (1h30m).
Exit status: 0 when a line was written, 1 on any error.
)";

// Each pass takes one number and its unit off the front and adds them up, so "1h30m" is 3,600,000
// + 1,800,000 = 5,400,000. Units may repeat or come in any order.
std::optional<std::int64_t> ParseDuration(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::int64_t total = 0;
    bool first = true;
    while (!text.empty()) {
        std::int64_t number = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        // from_chars skips no spaces and takes no plus sign, but it does read a minus, hence the
        // test for a negative number. A number too large for 64 bits comes back as an error in ec.
        if (ec != std::errc() || end == text.data() || number < 0) return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        std::int64_t unit = 0;
        if (text.empty()) {
            if (!first) return std::nullopt;  // "1h30": thirty what?
            unit = 1000;                      // a bare number: seconds
        } else if (text.starts_with("ms")) {
            // Looked for before the single letters: otherwise the m of "500ms" would be read as
            // minutes and the s left over without a number.
            unit = 1;
            text.remove_prefix(2);
        } else {
            switch (text.front()) {
                case 's':
                    unit = 1000;
                    break;
                case 'm':
                    unit = 60'000;
                    break;
                case 'h':
                    unit = 3'600'000;
                    break;
                case 'd':
                    unit = 86'400'000;
                    break;
                default:
                    return std::nullopt;
            }
            text.remove_prefix(1);
        }
        // Dividing first keeps the multiplication below from overflowing. For days the quotient is
        // 24, so "25d" stops here.
        if (number > kLongestDuration / unit) return std::nullopt;
        total += number * unit;
        first = false;
        // Parts that pass one by one can still be too long together: "23d25h" comes to
        // 2,077,200,000 against a limit of 2,073,600,000. That limit also fits a 32-bit int, the
        // type of RequestSettings::timeoutMs.
        if (total > kLongestDuration) return std::nullopt;
    }
    return total;
}

std::string ProvidersFile(const Options& options) {
    // The field itself stays empty, so an empty --providers value means the default as well.
    return options.providers.empty() ? std::string(kDefaultProviders) : options.providers;
}

namespace {

// The options that stand alone.
constexpr struct {
    std::string_view name;
    // A pointer to the member, so that one loop in TakeOption can set whichever switch matched.
    bool Options::*flag;
} kSwitches[] = {
    {"-h", &Options::help},
    {"--help", &Options::help},
    {"--version", &Options::version},
    {"--install-autostart", &Options::installAutostart},
    {"--remove-autostart", &Options::removeAutostart},
    {"--check", &Options::check},
};

// A duration of at least `least` ms for the option `name`, kept with its text as given.
bool SetDuration(std::string_view name, const std::string& text, std::int64_t least,
                 std::int64_t& ms, std::string& shown, std::string& error) {
    const auto parsed = ParseDuration(text);
    // "0s" parses well and is refused only by `least`. That keeps an everyMs of 0 free to mean
    // asking once.
    if (!parsed || *parsed < least) {
        error =
            std::string(name) + " takes a duration of at least " +
            (least >= 1000 ? std::to_string(least / 1000) + "s" : std::to_string(least) + "ms") +
            " and at most 24d, such as 30s or 30m, not \"" + text + "\"";
        return false;
    }
    ms = *parsed;
    shown = text;
    return true;
}

bool SetCode(const std::string& text, Options& options, std::string& error) {
    if (!IsUssdCode(text)) {
        error = "--code takes a USSD request such as *100#";
        return false;
    }
    options.code = text;
    return true;
}

bool SetModem(const std::string& text, Options& options, std::string& error) {
    // Nine digits at most keep the index within a 32-bit int. An empty text is neither an index
    // nor a path and is refused, as an empty field stands for the first modem.
    const bool index = !text.empty() && text.size() <= 9 &&
                       text.find_first_not_of("0123456789") == std::string::npos;
    if (!index && !text.starts_with('/')) {
        error = "--modem takes an index or an object path, not \"" + text + "\"";
        return false;
    }
    options.modem = text;
    return true;
}

bool SetLog(const std::string& text, Options& options, std::string& error) {
    // An empty field means the log from the settings, so an empty value is not let through as a
    // path.
    if (text.empty()) {
        error = "--log takes a path";
        return false;
    }
    options.log = text;
    return true;
}

bool SetPayday(const std::string& text, Options& options, std::string& error) {
    int day = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), day);
    // Without the test of `end`, "15th" would pass as 15. Refusing 0 keeps it as the mark of an
    // option not given.
    if (ec != std::errc() || end != text.data() + text.size() || day < 1 || day > 31) {
        error = "--payday takes a day of the month, 1 to 31, not \"" + text + "\"";
        return false;
    }
    options.payday = day;
    return true;
}

// Any text is taken as it is.
template <auto field>
bool Keep(const std::string& text, Options& options, std::string&) {
    // Serves plain strings and optional ones alike. For an optional field even an empty text
    // counts as given, so --reply "" still sets it.
    options.*field = text;
    return true;
}

bool SetTimeout(const std::string& text, Options& options, std::string& error) {
    return SetDuration("--timeout", text, 100, options.timeoutMs, options.timeoutText, error);
}

bool SetEvery(const std::string& text, Options& options, std::string& error) {
    return SetDuration("--every", text, 1000, options.everyMs, options.everyText, error);
}

// The options that take the next argument as their value.
using Setter = bool (*)(const std::string& text, Options& options, std::string& error);
// The setters share one signature, so a new option with a value needs only a row here and a
// function that checks it.
constexpr struct {
    std::string_view name;
    Setter set;
} kValueOptions[] = {
    {"--reply", Keep<&Options::reply>},
    {"--lookup", Keep<&Options::lookup>},
    {"--code", SetCode},
    {"--modem", SetModem},
    {"--log", SetLog},
    {"--providers", Keep<&Options::providers>},
    {"--pattern", Keep<&Options::pattern>},
    {"--payday", SetPayday},
    {"--timeout", SetTimeout},
    {"--every", SetEvery},
};

// Takes args[i] (and its value, moving i past it) into the options; false with the error.
bool TakeOption(const std::vector<std::string>& args, std::size_t& i, Options& options,
                std::string& error) {
    const std::string& arg = args[i];
    for (const auto& option : kSwitches) {
        if (arg == option.name) {
            options.*option.flag = true;
            return true;
        }
    }
    for (const auto& option : kValueOptions) {
        // The whole argument must match, so "--payday=5" is reported as unknown.
        if (arg != option.name) continue;
        if (i + 1 >= args.size()) {
            error = arg + " needs a value";
            return false;
        }
        // The next argument is the value even when it looks like an option. Since i is the
        // caller's own index, moving it here makes the loop in ParseOptions skip the value: with
        // "--payday 15 --check", i goes from 0 to 1 and the loop goes on at 2. An option given
        // twice keeps the later value.
        return option.set(args[++i], options, error);
    }
    error = "unknown argument \"" + arg + "\"";
    return false;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Ends at the first error, so a --help that comes after a bad argument is not reached.
        if (!TakeOption(args, i, options, error)) return std::nullopt;
    }
    // Tested after the loop, so that --reply may stand before --check.
    if (options.reply && !options.check) {
        error = "--reply goes with --check";
        return std::nullopt;
    }
    return options;
}

}  // namespace ledgerix::ussd
