#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include "core/amount_parse.h"
#include "core/line_splitter.h"
#include "core/log_file.h"
#include "core/log_reading.h"
#include "core/main_form_ops.h"
#include "core/shared_state.h"
#include "platform/locale_info.h"
#include "platform/services.h"

namespace ledgerix {

namespace {

constexpr std::size_t kReadBuffer = 64 * 1024;
constexpr char kColumnSeparator = ' ';
constexpr int kBalanceColumn = 2;  // the date is the column after it
constexpr char kEndOfText = LineSplitter::kEndOfText;

const LogLineObserver* lineObserver = nullptr;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The balance conversion, with a short way for the plain balances nearly every line holds
// ("1234", "-12.50", "7,5"): up to 15 digits and one separator make an integer below 2^53
// and a power of ten that doubles hold exactly, so one division is the correctly rounded
// amount, as the general conversion gives it. Everything else goes the general way.
class BalanceConverter {
  public:
    BalanceConverter(char decimal, StartupSeparators separators)
        : decimal_(decimal),
          separators_(separators),
          // Under these separators a text of digits, a sign and one "." or "," converts to
          // its plain value: the separator becomes the decimal point, and the thousands
          // separator can be none of its characters.
          shortWay_(decimal == separators.decimal && !IsDigit(separators.thousand) &&
                    separators.thousand != '+' && separators.thousand != '-') {}

    // The amount, or false when the text does not convert. (A plain out value: an optional
    // passed along this hot path is copied through memory at every line.)
    bool operator()(std::string_view text, double& amount) const {
        if (shortWay_ && Plain(text, amount)) return true;
        const std::optional<double> converted = ParseBalanceText(text, decimal_, separators_);
        if (!converted) return false;
        amount = *converted;
        return true;
    }

  private:
    static bool Plain(std::string_view text, double& amount) {
        static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const char* p = text.data();
        const char* const end = p + text.size();
        bool negative = false;
        if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
        std::uint64_t digits = 0;
        int count = 0;
        int fraction = -1;  // digits after the separator; -1 before one
        for (; p != end; ++p) {
            const char c = *p;
            if (IsDigit(c)) {
                if (++count > 15) return false;
                digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
                if (fraction >= 0) ++fraction;
            } else if ((c == '.' || c == ',') && fraction < 0) {
                fraction = 0;
            } else {
                return false;
            }
        }
        if (count == 0) return false;
        double value = static_cast<double>(digits);
        if (fraction > 0) value /= kPowers[fraction];
        amount = negative ? -value : value;
        return true;
    }

    char decimal_;
    StartupSeparators separators_;
    bool shortWay_;
};

// The first column separator at or after `p`, or `end`. Fields are short: eight bytes are
// tested at a time where the line has them.
const char* FindSeparator(const char* p, const char* const end) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    constexpr std::uint64_t kSeparators = kOnes * static_cast<unsigned char>(kColumnSeparator);
    while (std::endian::native == std::endian::little && end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t x = word ^ kSeparators;  // a zero byte where a separator is
        const std::uint64_t found = (x - kOnes) & ~x & kHighs;
        if (found != 0) return p + std::countr_zero(found) / 8;  // little-endian: lowest first
        p += 8;
    }
    while (p != end && *p != kColumnSeparator) ++p;
    return p;
}

// The good lines walked in order from the balance held when the reading began.
struct BalanceWalk {
    BalanceWalk(BalanceConverter converter, double held, std::string heldDate)
        : convert(converter), current(held), date(std::move(heldDate)) {}

    BalanceConverter convert;
    double current;
    std::string date;
    double debits = 0.0;
    bool moved = false;
    bool anyGood = false;
    // Where the last good line's date column begins, and where that line ends, in a line
    // that lasts until the next piece; none when no line of this piece was good.
    const char* lastDateFrom = nullptr;
    const char* lastLineEnd = nullptr;
    const char* pieceBegin = nullptr;
    const char* pieceEnd = nullptr;

    void operator()(std::string_view line) {
        if (lineObserver != nullptr) (*lineObserver)(line);
        // The balance column in one pass (ColumnView of column 2).
        const char* p = line.data();
        const char* const end = p + line.size();
        for (int separators = 0; separators < kBalanceColumn; ++separators) {
            p = FindSeparator(p, end);
            if (p == end) return;
            ++p;
        }
        const char* const balance = p;
        p = FindSeparator(p, end);
        double amount;
        if (!convert(std::string_view(balance, static_cast<std::size_t>(p - balance)), amount)) {
            return;
        }
        anyGood = true;
        if (amount < current) debits += current - amount;
        if (amount != current) moved = true;
        current = amount;
        // Only the last good line's date is wanted: it is cut out once per piece, from the
        // piece read. A line the splitter put together lasts only until its next one.
        lastDateFrom = p == end ? end : p + 1;
        lastLineEnd = end;
        const std::less<const char*> before;
        if (before(line.data(), pieceBegin) || !before(line.data(), pieceEnd)) KeepDate();
    }

    // The piece read that the next lines lie in.
    void NextPiece(std::string_view piece) {
        pieceBegin = piece.data();
        pieceEnd = piece.data() + piece.size();
    }

    // Before the lines of the last piece go away.
    void KeepDate() {
        if (lastDateFrom == nullptr) return;
        const char* const stop = FindSeparator(lastDateFrom, lastLineEnd);
        date.assign(lastDateFrom,
                    std::min(static_cast<std::size_t>(stop - lastDateFrom), kMaxDateText));
        lastDateFrom = lastLineEnd = nullptr;
    }
};

}  // namespace

void ShortenLogLine(std::string& line) {
    // What each column keeps: the first two only count, the balance one byte past the
    // longest that converts (so a longer one still fails), the date what a reading takes.
    static constexpr std::size_t kKeep[] = {64, 64, kMaxAmountText + 1, kMaxDateText};
    constexpr std::size_t kColumns = std::size(kKeep);
    std::size_t out = 0;
    std::size_t at = 0;
    for (std::size_t column = 0; column < kColumns; ++column) {
        const std::size_t stop = std::min(line.find(kColumnSeparator, at), line.size());
        const std::size_t keep = std::min(stop - at, kKeep[column]);
        std::memmove(line.data() + out, line.data() + at, keep);
        out += keep;
        if (stop == line.size()) break;
        line[out++] = kColumnSeparator;  // nothing after a fourth separator matters
        at = stop + 1;
    }
    line.resize(out);
}

ScopedLogLineObserver::ScopedLogLineObserver(LogLineObserver observer)
    : observer_(std::move(observer)), previous_(lineObserver) {
    lineObserver = &observer_;
}

ScopedLogLineObserver::~ScopedLogLineObserver() {
    lineObserver = previous_;
}

LogReading ReadBalanceLog(const std::string& path) {
    // The separator of the user's locale is asked once per reading, before the log is opened.
    const char decimal = TheLocale().DecimalSeparator();

    LogFile file;
    if (!file.Open(path)) return {LogReadOutcome::Unavailable};
    if (file.TryLock() == LogFile::Lock::Busy) return {LogReadOutcome::Busy};
    LogFile::Identity identity;
    if (!file.Identify(identity)) return {LogReadOutcome::ReadError};

    // A log that could not be emptied last time is read on from where that reading stopped,
    // while it is the same file and no shorter.
    std::int64_t start = 0;
    if (LogReadTo && LogReadTo->device == identity.device && LogReadTo->inode == identity.inode &&
        LogReadTo->offset <= identity.size) {
        start = LogReadTo->offset;
        if (!file.SkipTo(start)) return {LogReadOutcome::ReadError};
    }

    BalanceWalk walk(BalanceConverter(decimal, StartupFormat), CurrentBalance, PaymentDateText);
    LineSplitter splitter(kLongLogLine, ShortenLogLine);
    const auto buffer = std::make_unique<char[]>(kReadBuffer);
    std::int64_t consumed = 0;
    bool endOfText = false;
    while (!endOfText) {
        const long n = file.Read(buffer.get(), kReadBuffer);
        if (n < 0) return {LogReadOutcome::ReadError};
        if (n == 0) break;
        std::size_t size = static_cast<std::size_t>(n);
        // The text ends at the first 0x1A; what follows it is left for the next reading.
        if (const void* eot = std::memchr(buffer.get(), kEndOfText, size)) {
            size = static_cast<std::size_t>(static_cast<const char*>(eot) - buffer.get());
            endOfText = true;
            consumed += 1;
        }
        consumed += static_cast<std::int64_t>(size);
        const std::string_view piece(buffer.get(), size);
        walk.NextPiece(piece);
        splitter.Feed(piece, walk);
        walk.KeepDate();
    }
    splitter.Finish(walk);
    walk.KeepDate();

    PreviousBalance = CurrentBalance;
    CurrentBalance = walk.current;
    PaymentDateText = std::move(walk.date);
    BalanceChange = PreviousBalance - CurrentBalance;

    LogReading reading{LogReadOutcome::Completed, false, walk.moved, walk.debits};
    if (!walk.anyGood && !endOfText) {
        // Nothing taken: the log stays as it is, and is read from its start next time
        // unless it is the file read on from before.
        if (start == 0) LogReadTo.reset();
        return reading;
    }
    // Under the lock, the bytes read go, and only those. A log that cannot be changed
    // (read-only, or in a read-only folder) is remembered instead.
    const std::int64_t read = start + consumed;
    reading.emptied = file.RemoveFront(read);
    if (reading.emptied) {
        LogReadTo.reset();
    } else {
        LogReadTo = LogReadMark{identity.device, identity.inode, read};
    }
    return reading;
}

void TMainFormOps::read_current_previous_balance(const std::string& path) {
    ReadBalanceLog(path);
}

}  // namespace ledgerix
