// dialer-sim: appends balance lines to a dialer log, as the dialer does.
//
// Each line is "<hh:mm:ss> <session> <balance> <payment date>" followed by the chosen line
// end. Every append takes an exclusive flock on the log for its duration unless --no-lock is
// given. Run `dialer-sim --help` for the options.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "common/version_line.h"
#include "platform/file_write.h"

namespace {

// ParseArguments prints this as it stands. The defaults named here repeat those in Options, so a
// change to one needs a change to the other.
constexpr const char* kHelp = R"(Usage: dialer-sim --log PATH [options]

Appends dialer lines "<hh:mm:ss> <session> <balance> <payment date>" to the log at PATH
(created when missing), one line per append, in the order the line options are given.

Lines (any number, written in command-line order):
  --balances LIST          comma-separated balances, e.g. 100,99.50,-3
  --seq START,STEP,COUNT   COUNT balances START, START+STEP, START+2*STEP, ...
  --raw TEXT               the line TEXT exactly as given (no columns added)

Format:
  --eol lf|crlf|cr         line end (default lf)
  --decimals N             digits after the decimal mark, 0..9 (default 2)
  --mark .|,               decimal mark of the balance (default .)
  --date TEXT              payment-date column (default: today + 30 days, dd.mm.yyyy)
  --session TEXT           session column (default s<process id>)

Pace:
  --interval MS            pause after each burst, in milliseconds (default 0)
  --burst N                appends per burst (default 1)

Log handling:
  --no-lock                append without taking the exclusive flock
  --truncate               empty the log before the first line

  -h, --help               this help
  --version                the version

Exit status: 0 when every line was written, 2 on a usage error, 1 on an I/O error.
Example:
  dialer-sim --log /tmp/kam.log --seq 500,-12.5,4 --raw "garbage" --interval 200
)";

// What the command line settles for the whole run. An empty date or session means not given;
// ParseArguments fills in both before it returns, so FormatLine can use them unchecked.
struct Options {
    std::string log;
    std::string eol = "\n";
    int decimals = 2;
    char mark = '.';
    std::string date;
    std::string session;
    long intervalMs = 0;
    long burst = 1;
    bool lock = true;
    bool truncate = false;
};

// A line item: a balance to format, or a raw line.
struct Item {
    // Chooses which field below counts: text when true, balance when false.
    bool raw = false;
    double balance = 0.0;
    std::string text;
};

// Ends the program with status 2 and never returns, so the parsers below need no error result and
// their callers use the value as it comes.
[[noreturn]] void Usage(const std::string& message) {
    std::fprintf(stderr, "dialer-sim: %s (see --help)\n", message.c_str());
    std::exit(2);
}

double ParseNumber(std::string_view text, const char* what) {
    double value = 0.0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // std::from_chars takes no leading plus, so one is stepped over: "+5" gives 5. A lone "+"
    // leaves nothing and is refused below.
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // The number must use up the whole text: "12x" converts to 12 but stops at the x, so it is an
    // error.
    if (ec != std::errc() || ptr != end || begin == end) {
        Usage(std::string("bad number for ") + what + ": '" + std::string(text) + "'");
    }
    return value;
}

long ParseCount(std::string_view text, const char* what, long min) {
    long value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Refuses empty text, trailing characters, a number too large for long and one below min. The
    // caller's min decides whether 0 is allowed: it is for --interval, not for --burst.
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() || value < min) {
        Usage(std::string("bad value for ") + what + ": '" + std::string(text) + "'");
    }
    return value;
}

// The parts are views into the caller's text and must not outlive it. Empty parts are kept, so
// "1,,2" gives three and empty text gives one; ParseNumber then refuses the empty ones.
std::vector<std::string_view> SplitCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        // For the last part comma is npos, and the huge length that results is cut by substr to
        // what is left. With "1,2" the first round takes "1" and sets start to 2, the second takes
        // "2" and ends.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return parts;
}

std::string FormatBalance(double value, int decimals, char mark) {
    // Room for any double: the largest has 309 digits before the mark, and a sign, the mark and at
    // most 9 decimals come on top.
    char buffer[512];
    // std::to_chars ignores the locale, so the mark is a point here whatever the system's
    // settings, and the swap below can rely on it. 99.5 with two decimals gives "99.50", or
    // "99,50" with a comma as mark.
    auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) Usage("balance out of range");
    std::string text(buffer, ptr);
    if (mark != '.') {
        for (char& c : text) {
            if (c == '.') c = mark;
        }
    }
    return text;
}

std::string DefaultDate() {
    // The 30 days are added in seconds before the split into fields, so localtime_r sees to the
    // ends of months and years: 15 January gives 14 February.
    std::time_t now = std::time(nullptr) + 30L * 24 * 3600;
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    // tm_mon counts from 0 and tm_year from 1900, hence the two additions.
    std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    return buffer;
}

std::string TimeOfDay() {
    // Read anew for each balance line, so a long run shows the time moving. FormatLine runs before
    // AppendLine waits for the lock, so the stamp is from before that wait.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                  local.tm_sec);
    return buffer;
}

bool LockExclusive(int fd) {
    // Waits as long as another holder keeps the lock. A signal can break the wait off with EINTR,
    // which is no failure, so the call is made again.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

std::string ParseEol(std::string_view eol) {
    if (eol == "lf") return "\n";
    if (eol == "crlf") return "\r\n";
    if (eol == "cr") return "\r";
    // Usage does not return, so no value is needed after it.
    Usage("--eol takes lf, crlf or cr");
}

// --seq START,STEP,COUNT: COUNT balances from START on, STEP apart.
void AddSequence(std::string_view text, std::vector<Item>& items) {
    std::vector<std::string_view> parts = SplitCommas(text);
    if (parts.size() != 3) Usage("--seq needs START,STEP,COUNT");
    double start = ParseNumber(parts[0], "--seq START");
    double step = ParseNumber(parts[1], "--seq STEP");
    long count = ParseCount(parts[2], "--seq COUNT", 0);
    for (long k = 0; k < count; ++k) {
        // Each balance is worked out from start rather than from the one before, so rounding
        // errors do not add up. 500,-12.5,4 gives 500, 487.5, 475 and 462.5; a COUNT of 0 adds
        // nothing.
        items.push_back({false, start + step * static_cast<double>(k), {}});
    }
}

// The command line: the options, and the lines in the order given. --help and --version
// answer and end the program here.
Options ParseArguments(int argc, char** argv, std::vector<Item>& items) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Takes the next argument and moves i onto it, so the loop does not read it as an option.
        // It is taken whatever it looks like, which lets "--balances -3" work.
        auto value = [&](const char* name) -> std::string_view {
            if (i + 1 >= argc) Usage(std::string(name) + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            std::exit(0);
        } else if (arg == "--version") {
            std::fputs(ledgerix::tools::VersionLine("dialer-sim").c_str(), stdout);
            std::exit(0);
        } else if (arg == "--log") {
            options.log = value("--log");
        } else if (arg == "--balances") {
            for (std::string_view part : SplitCommas(value("--balances"))) {
                items.push_back({false, ParseNumber(part, "--balances"), {}});
            }
        } else if (arg == "--seq") {
            AddSequence(value("--seq"), items);
        } else if (arg == "--raw") {
            // Raw text goes in unchecked, even when empty, which gives a line of the line end
            // alone.
            items.push_back({true, 0.0, std::string(value("--raw"))});
        } else if (arg == "--eol") {
            options.eol = ParseEol(value("--eol"));
        } else if (arg == "--decimals") {
            options.decimals = static_cast<int>(ParseCount(value("--decimals"), "--decimals", 0));
            if (options.decimals > 9) Usage("--decimals takes 0..9");
        } else if (arg == "--mark") {
            std::string_view mark = value("--mark");
            if (mark != "." && mark != ",") Usage("--mark takes . or ,");
            options.mark = mark[0];
        } else if (arg == "--date") {
            options.date = value("--date");
        } else if (arg == "--session") {
            options.session = value("--session");
        } else if (arg == "--interval") {
            options.intervalMs = ParseCount(value("--interval"), "--interval", 0);
        } else if (arg == "--burst") {
            options.burst = ParseCount(value("--burst"), "--burst", 1);
        } else if (arg == "--no-lock") {
            options.lock = false;
        } else if (arg == "--truncate") {
            options.truncate = true;
        } else {
            Usage("unknown option '" + std::string(arg) + "'");
        }
    }
    // Checked and filled in after the loop, so the options may come in any order. An empty text
    // given for --date or --session counts as not given and gets the default too.
    if (options.log.empty()) Usage("--log PATH is required");
    if (options.date.empty()) options.date = DefaultDate();
    if (options.session.empty()) options.session = "s" + std::to_string(::getpid());
    return options;
}

std::string FormatLine(const Item& item, const Options& options) {
    // A raw line skips the session, date, decimals and mark, but still gets the chosen line end
    // below.
    std::string line = item.raw ? item.text
                                : TimeOfDay() + ' ' + options.session + ' ' +
                                      FormatBalance(item.balance, options.decimals, options.mark) +
                                      ' ' + options.date;
    return line + options.eol;
}

// Says what could not be done to the log, and why; false, for the caller to give back.
bool Failed(const char* what, const Options& options) {
    std::fprintf(stderr, "dialer-sim: cannot %s %s: %s\n", what, options.log.c_str(),
                 std::strerror(errno));
    return false;
}

// One line in one write, under the exclusive lock unless --no-lock.
bool AppendLine(int fd, const std::string& line, const Options& options) {
    // The lock is taken for each line, not for a whole burst, so another program can get its turn
    // between two lines.
    if (options.lock && !LockExclusive(fd)) return Failed("lock", options);
    bool written = ledgerix::WriteAll(fd, line);
    // Released before the result is looked at, so a failed write does not leave the log locked.
    if (options.lock) ::flock(fd, LOCK_UN);
    if (!written) return Failed("write", options);
    return true;
}

// Every line, with the pause after each burst but the last.
bool AppendAll(int fd, const std::vector<Item>& items, const Options& options) {
    // Appends since the last full burst. With a burst of 2 and five lines the pauses come after
    // the second and the fourth; with four lines only after the second, as nothing follows the
    // fourth.
    long inBurst = 0;
    for (std::size_t n = 0; n < items.size(); ++n) {
        // The first failure ends the run; the lines already appended stay in the log.
        if (!AppendLine(fd, FormatLine(items[n], options), options)) return false;
        if (++inBurst < options.burst) continue;
        inBurst = 0;
        if (options.intervalMs > 0 && n + 1 < items.size()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(options.intervalMs));
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Item> items;
    // Parsed before the log is opened, so a usage error found here neither creates nor empties it.
    const Options options = ParseArguments(argc, argv, items);
    // O_APPEND puts each write at the end of the log as it is at that moment, even when others
    // have appended since the last one. O_TRUNC acts once, at the open.
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | (options.truncate ? O_TRUNC : 0);
    int fd = ::open(options.log.c_str(), flags, 0644);
    if (fd < 0) {
        Failed("open", options);
        return 1;
    }
    // With no line options there is nothing to append: the log is still created, or emptied with
    // --truncate, and the status is 0.
    const bool written = AppendAll(fd, items, options);
    ::close(fd);
    return written ? 0 : 1;
}
