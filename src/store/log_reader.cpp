#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include "core/amount_parse.h"
#include "core/balance_column.h"
#include "core/content_hash.h"
#include "core/line_splitter.h"
#include "core/log_scan.h"
#include "core/service_state.h"
#include "platform/locale_info.h"
#include "store/log_cut.h"
#include "store/log_file.h"
#include "store/log_reader.h"

namespace ledgerix {

namespace {

constexpr std::int64_t kSmallReadBuffer = 4 * 1024;
constexpr std::int64_t kReadBuffer = 128 * 1024;
constexpr char kColumnSeparator = kLogColumnSeparator;
constexpr int kBalanceColumn = 2;  // the date is the column after it

// The good lines walked in order from the balance held when the reading began.
struct BalanceWalk {
    BalanceWalk(BalanceConverter converter, double held, std::string heldDate,
                const LogLineObserver* lineObserver)
        : convert(converter), current(held), date(std::move(heldDate)), observer(lineObserver) {}

    BalanceConverter convert;
    double current;
    std::string date;
    const LogLineObserver* observer;  // none when nobody looks
    double debits = 0.0;
    bool moved = false;
    bool anyGood = false;
    // Where the last good line's date column begins, and where that line ends, in a line
    // that lasts until the next piece; none when no line of this piece was good.
    const char* lastDateFrom = nullptr;
    const char* lastLineEnd = nullptr;
    const char* pieceBegin = nullptr;
    const char* pieceEnd = nullptr;

    // A batch of the lines of the piece read, with their balance columns found; a line
    // longer than longLine goes to general, which hands it back shortened. What is carried
    // from line to line stays in registers for the batch: kept in the walk it went through
    // memory at every line.
    template <typename General>
    [[gnu::always_inline]] void Columns(const FoundLine* const lines, const unsigned count,
                                        const std::size_t longLine, General&& general) {
        double held = current;
        double fell = debits;
        bool changed = moved;
        const FoundLine* lastGood = nullptr;
        const LogLineObserver* const seen = observer;
        const auto store = [&] {
            current = held;
            debits = fell;
            moved = changed;
            if (lastGood == nullptr) return;
            TookGoodLine(lastGood->balanceEnd, lastGood->end);
            lastGood = nullptr;
        };
        for (const FoundLine* line = lines; line != lines + count; ++line) {
            const auto size = static_cast<std::size_t>(line->end - line->begin);
            if (size > longLine) {
                store();
                general(*line);
                held = current;
                fell = debits;
                changed = moved;
                continue;
            }
            if (seen != nullptr) (*seen)(std::string_view(line->begin, size));
            double amount;
            if (line->balance == nullptr ||
                !convert.Value(line->balance, line->balanceEnd, amount)) {
                continue;
            }
            Step(amount, held, fell, changed);
            lastGood = line;
        }
        store();
    }

    // Any other line: one put together from pieces, shortened, or in a piece with a CR.
    [[gnu::always_inline]] void operator()(std::string_view line) {
        if (observer != nullptr) (*observer)(line);
        // The balance column (ColumnView of column 2), converted as it is scanned.
        const char* const end = line.data() + line.size();
        const char* const balance = AfterLogSeparators(line.data(), end, kBalanceColumn);
        if (balance == nullptr) return;
        const char* p;
        double amount;
        if (!convert.Column(balance, end, p, amount)) return;
        Step(amount, current, debits, moved);
        TookGoodLine(p, end);
        // A line the splitter put together lasts only until its next one.
        const std::less<const char*> before;
        if (before(line.data(), pieceBegin) || !before(line.data(), pieceEnd)) KeepDate();
    }

    // One good line's balance, walked from the one held: a fall adds to the debits, and any
    // difference marks the reading as moved.
    [[gnu::always_inline]] static void Step(double amount, double& held, double& fell,
                                            bool& changed) {
        if (amount < held) fell += held - amount;
        changed = changed || amount != held;
        held = amount;
    }

    // The last good line so far, by where its balance column and the line end. Only the last
    // good line's date is wanted: it is cut out once per piece, from the piece read.
    void TookGoodLine(const char* balanceEnd, const char* end) {
        anyGood = true;
        lastDateFrom = balanceEnd == end ? end : balanceEnd + 1;
        lastLineEnd = end;
    }

    // The piece read that the next lines lie in.
    void NextPiece(std::string_view piece) {
        pieceBegin = piece.data();
        pieceEnd = piece.data() + piece.size();
    }

    // Before the lines of the last piece go away.
    void KeepDate() {
        if (lastDateFrom == nullptr) return;
        const char* const stop = FindLogSeparator(lastDateFrom, lastLineEnd);
        date.assign(lastDateFrom,
                    std::min(static_cast<std::size_t>(stop - lastDateFrom), kMaxDateText));
        lastDateFrom = lastLineEnd = nullptr;
    }
};

// A reading that ended with `outcome`, having taken nothing.
LogReading Ended(LogReadOutcome outcome) {
    LogReading reading;
    reading.outcome = outcome;
    return reading;
}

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

// Kept whole, though long: one reading runs in an order that matters (finish a cut left half
// done, read on from the mark, wait out a half-written last line, keep, then cut), and each
// step's outcome decides the next; split up, that order would have to be read across files.
LogReading ReadBalanceLog(const LogPaths& paths, BalanceState& balance, std::int64_t nowMs,
                          Separators separators, const LocaleInfo& locale,
                          const LogReadingKeeper& keep, const LogLineObserver& observer) {
    // The separator of the user's locale is asked once per reading, before the log is opened.
    const char decimal = locale.DecimalSeparator();

    // A cut a crash left half done is finished before the log is read: until then its front
    // may hold bytes moved and bytes not yet moved.
    if (!balance.cutSettled) {
        switch (FinishLogCut(paths.cutRecord, paths.log)) {
            case LogCutFinish::None:
            case LogCutFinish::Dropped:
                break;
            case LogCutFinish::Finished:
                balance.readTo.reset();
                balance.markClearOwed = true;
                balance.tailLeft.reset();
                balance.cutOwed = false;
                break;
            case LogCutFinish::Busy:
                return Ended(LogReadOutcome::Busy);
            case LogCutFinish::Failed:
                return Ended(LogReadOutcome::ReadError);
        }
        balance.cutSettled = true;
    }

    LogFile file;
    if (!file.Open(paths.log, LogFile::Access::Read)) return Ended(LogReadOutcome::Unavailable);
    if (file.TryLock() == LogFile::Lock::Busy) return Ended(LogReadOutcome::Busy);
    LogFile::Identity identity;
    if (!file.Identify(identity)) return Ended(LogReadOutcome::ReadError);

    // A log that still holds bytes kept before is read on from where that reading stopped,
    // while it still begins with them: a file with the old lines and new ones renamed over
    // it goes on, a file made anew or rewritten in place is read from its start.
    std::int64_t start = 0;
    if (balance.readTo && balance.readTo->offset <= identity.size) {
        const std::optional<std::uint64_t> hash = file.PartHash(balance.readTo->offset);
        if (!hash) return Ended(LogReadOutcome::ReadError);
        if (*hash == balance.readTo->readHash) {
            start = balance.readTo->offset;
            if (!file.SkipTo(start)) return Ended(LogReadOutcome::ReadError);
        }
    }

    BalanceWalk walk(BalanceConverter(decimal, separators), balance.current,
                     balance.paymentDateText, observer ? &observer : nullptr);
    LineSplitter splitter(kLongLogLine, ShortenLogLine);
    // The usual poll reads a few lines: a buffer for a large log only when there is one.
    const std::size_t bufferSize = static_cast<std::size_t>(
        std::clamp<std::int64_t>(identity.size - start + 1, kSmallReadBuffer, kReadBuffer));
    const auto buffer = std::make_unique<char[]>(bufferSize);
    std::int64_t consumed = 0;
    // The text ends at the first 0x1A; what follows it is left for the next reading.
    while (!splitter.Ended()) {
        const long n = file.Read(buffer.get(), bufferSize);
        if (n < 0) return Ended(LogReadOutcome::ReadError);
        if (n == 0) break;
        const std::string_view piece(buffer.get(), static_cast<std::size_t>(n));
        walk.NextPiece(piece);
        consumed += static_cast<std::int64_t>(splitter.FeedColumns(piece, walk));
        walk.KeepDate();
    }
    const bool endOfText = splitter.Ended();
    walk.NextPiece({});  // the pieces are gone: the last line is the splitter's own
    std::int64_t taken = start + consumed;
    if (endOfText) {
        // A run of 0x1A is one end of text, taken whole: a cut leaves one behind what it
        // moved until the file is cut short, and it must not count as empty texts later.
        while (true) {
            const long n = file.ReadAt(taken, buffer.get(), bufferSize);
            if (n < 0) return Ended(LogReadOutcome::ReadError);
            const char* const bytes = buffer.get();
            long run = 0;
            while (run < n && bytes[run] == LineSplitter::kEndOfText) ++run;
            taken += run;
            if (run < n || n == 0) break;
        }
    }
    const bool moreText = endOfText && taken < identity.size;
    // A last line that neither a line end nor a 0x1A ends may be half written: by a dialer
    // that does not lock, or one that writes a line in pieces, each under the lock. It is
    // taken only once it has stayed the same for kTailSettleMs; else it stays, and waits.
    std::optional<LogTailMark> tail;
    if (!endOfText && splitter.OpenLineBytes() > 0) {
        const auto length = static_cast<std::int64_t>(splitter.OpenLineBytes());
        tail = LogTailMark{taken - length, length, ContentHash(splitter.OpenLine()), nowMs};
        if (balance.tailLeft && balance.tailLeft->SameBytes(*tail)) {
            tail->seenMs = balance.tailLeft->seenMs;
            if (nowMs - tail->seenMs >= kTailSettleMs) tail.reset();
        }
        if (tail) taken = tail->offset;
    }
    if (!tail) {
        splitter.Finish(walk);
        walk.KeepDate();
    }

    LogReading reading = Ended(LogReadOutcome::Completed);
    reading.moved = walk.moved;
    reading.debits = walk.debits;
    reading.moreText = moreText;
    const bool takesLines = walk.anyGood || endOfText;
    // What the bytes taken were is known before the result is kept: the keeper records it
    // with what it keeps, so that a start after a crash before they are cut finds them
    // again, and a log that cannot be changed is read on from there.
    if (takesLines) {
        const std::optional<std::uint64_t> partHash = file.PartHash(taken);
        if (!partHash) return Ended(LogReadOutcome::ReadError);
        reading.tookGoodLine = walk.anyGood;
        reading.balance = walk.current;
        // The rises less the falls make the net change.
        reading.topups = std::max(0.0, walk.current - balance.current + walk.debits);
        reading.paymentDateText = walk.date;
        reading.taken = LogReadMark{taken, *partHash};
    }
    // The dialer may append while the reading is kept (the hive may make the keeper wait).
    file.Close();
    if (takesLines && keep && !keep(reading)) return Ended(LogReadOutcome::NotKept);

    std::optional<LogReadMark> mark = balance.readTo;
    if (takesLines) {
        mark = reading.taken;
    } else if (start == 0) {
        // Nothing taken, and nothing kept before still in the log.
        mark.reset();
    }
    balance.previous = balance.current;
    balance.current = walk.current;
    balance.paymentDateText = std::move(walk.date);
    balance.change = balance.previous - balance.current;
    balance.readTo = mark;
    balance.tailLeft = tail;
    balance.cutOwed = false;
    if (!mark) return reading;

    // The bytes kept leave the log, under its lock taken again: those this reading took, or
    // those an earlier one kept and could not cut.
    switch (CutLogFront(paths.log, paths.cutRecord, identity, *mark)) {
        case LogCut::Cut:
            reading.emptied = true;
            balance.readTo.reset();
            // The hive's mark names bytes no longer there: it is cleared after the lock.
            balance.markClearOwed = true;
            if (balance.tailLeft) balance.tailLeft->offset -= mark->offset;
            break;
        case LogCut::HalfDone:
            balance.cutSettled = false;
            [[fallthrough]];
        case LogCut::Busy:
        case LogCut::Failed:
            reading.cutWaits = true;
            balance.cutOwed = true;
            break;
        case LogCut::Waits:
            balance.cutOwed = true;
            break;
        case LogCut::NotWritable:
        case LogCut::Changed:
            break;
    }
    return reading;
}

}  // namespace ledgerix
