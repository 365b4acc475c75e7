#include "core/log_reading.h"
#include "core/main_form_ops.h"
#include "core/service_store.h"
#include "core/shared_state.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/services.h"

namespace ledgerix {

namespace {

// The counting day is a calendar date; a stored date-time that is no date matches none.
bool SameCalendarDate(DateTime counted, const CalendarTime& now) {
    const CalendarTime day = DecodeDateTime(counted);
    return day.year != 0 && day.year == now.year && day.month == now.month && day.day == now.day;
}

}  // namespace

bool TMainFormOps::CheckLogChanges() {
    // What a busy hive kept from the service comes first: until the counter is read and
    // stored, the log keeps its lines (and so its debits).
    if (!SettleServiceStore()) return false;

    // One stat-family call: a missing path, a directory or anything but a file has no stamp.
    const std::optional<FileStamp> stamp = TheFiles().Stamp(LogPath);
    if (!stamp) return false;
    // An unchanged log is not read again, unless the last reading left a last line without
    // a line end to be looked at once more.
    if (LastLogAge && *LastLogAge == *stamp && !LogTailLeft) return false;

    const LogReading reading = ReadBalanceLog(LogPath);
    // Not read (gone, locked by the dialer, a read error): the next poll tries again.
    if (reading.outcome != LogReadOutcome::Completed) return false;

    // Worth showing when any line moved the balance, even if it came back where it was.
    if (reading.moved) {
        const CalendarTime now = TheClock().LocalTime();
        bool store = false;
        if (!SameCalendarDate(LastCountDate, now)) {
            LastCountMinus = 0.0;
            LastCountDate = EncodeDateTime(now);
            store = true;
        }
        // Every fall of the balance is money spent, whatever came after it.
        if (reading.debits > 0.0) {
            LastCountMinus += reading.debits;
            store = true;
        }
        if (store) StoreServiceCounter();
    }

    // After an emptying the stamp from before the reading could come back (same size, same
    // clock tick) and hide the next line, so the log is then read again at the next poll.
    if (reading.emptied) {
        LastLogAge.reset();
    } else {
        LastLogAge = stamp;
    }
    return reading.moved;
}

}  // namespace ledgerix
