#include "store/change_detection.h"

#include "core/counting_day.h"
#include "core/day_key.h"
#include "platform/file_system.h"
#include "store/service_store.h"

namespace ledgerix {

bool CountReading(ServiceState& state, const LogReading& reading, const Moment& now,
                  store::StoreWait wait) {
    // A reading of a 0x1A alone took nothing to count or to record.
    if (!reading.tookGoodLine) return true;
    ReadingRecord record;
    double counted = state.counter.spentOnCountingDay;
    DaysSince1899 began = state.counter.countingDay;
    if (NewCountingDay(began, now.local)) {
        counted = 0.0;
        began = DateOf(now);
        record.counterChanged = true;
    }
    // Every fall of the balance is money spent, whatever came after it.
    if (reading.debits > 0.0) {
        counted += reading.debits;
        record.counterChanged = true;
    }
    // The row counts for the day the counter counts, so that a day's rows add up to it even
    // when the clock was set back into a day already counted.
    record.row.timeMs = now.utcMs;
    record.row.day = DayKeyOf(began);
    record.row.balance = reading.balance;
    record.row.change = reading.balance - state.balance.current;
    record.row.debits = reading.debits;
    record.row.topups = reading.topups;
    record.row.paymentDate = reading.paymentDateText;
    record.mark = {reading.taken.offset, reading.taken.readHash};
    return StoreServiceReading(state, counted, began, record, wait);
}

bool CheckLogChanges(ServiceState& state, const Moment& now, store::StoreWait wait,
                     const LogLineObserver& observer) {
    state.lookFailed = false;
    // Until the settings and the counter are read, the log keeps its lines (and so its
    // debits).
    if (!SettleServiceStore(state, DateOf(now), wait)) {
        state.lookFailed = true;
        return false;
    }

    // A mark a busy hive kept after an earlier cut; a failure leaves it for the next look,
    // and a reading that stores its own mark below makes it moot.
    SettleLogMark(state, wait);

    // One stat-family call: a missing path, a directory or anything but a file has no stamp.
    const std::optional<FileStamp> stamp = state.services.files->Stamp(state.settings.logPath);
    if (!stamp) return false;
    // An unchanged log is not read again, unless the last reading left a last line without
    // a line end to be looked at once more, or bytes kept that are still to be cut.
    if (state.logStampSeen && *state.logStampSeen == *stamp && !state.balance.tailLeft &&
        !state.balance.cutOwed) {
        return false;
    }

    // The counter is stored after the log's lock is let go and before the lines read leave
    // the log; a counter that cannot be stored leaves them there.
    const LogReading reading = ReadBalanceLog(
        {state.settings.logPath, state.logCutRecordPath}, state.balance, now.monotonicMs,
        state.separators, *state.services.locale,
        [&](const LogReading& read) { return CountReading(state, read, now, wait); }, observer);
    // Not read (gone, locked by the dialer, a read error) or not kept (the counter not
    // stored): state.logStampSeen stays, so the next poll reads again.
    if (reading.outcome != LogReadOutcome::Completed) {
        state.lookFailed = true;
        return false;
    }
    // Kept, but not cut (the dialer held the lock, or a write failed): a later look cuts.
    if (reading.cutWaits) state.lookFailed = true;
    // Cut: the mark stored with the bytes cut goes too, now that the log's lock is let go.
    SettleLogMark(state, wait);

    // After an emptying the stamp from before the reading could come back (same size, same
    // clock tick) and hide the next line, so the log is then read again at the next poll; so
    // is a log with another text after the one read, which may never change again (a log
    // the service may not cut, holding several texts written while it was not running).
    if (reading.emptied || reading.moreText) {
        state.logStampSeen.reset();
    } else {
        state.logStampSeen = stamp;
    }
    // Worth showing when any line moved the balance, even if it came back where it was.
    return reading.moved;
}

}  // namespace ledgerix
