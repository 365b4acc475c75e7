#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/datetime.h"
#include "platform/file_system.h"
#include "platform/services.h"

namespace ledgerix {

// The payment text shown for a text that is not a date.
inline constexpr const char* kNoData = "нет данных";

// The settings, as read from the store.
struct Settings {
    std::string logPath;
    std::int32_t rubDay = 0;  // roubles per day; 0 = no budget
    // Whether notifications are mirrored to the desktop's notification server; none when not
    // stored (then they are while a screen reader runs).
    std::optional<bool> mirrorNotifications;
};

// The daily counter, as stored (the hive's lastcountminus and lastcountdate).
struct DailyCounter {
    double spentOnCountingDay = 0.0;  // roubles spent on the counting day
    DaysSince1899 countingDay = 0.0;  // the counting day: the moment it began
};

// How far the log's bytes that a kept reading took reach, while the log still holds them (it
// could not be emptied, or the cut waits for a later look), and what they were: the next
// reading starts at `offset` when the log (whatever its inode) is no shorter and its first and
// last 4 KiB before `offset` hash as they did; otherwise at its start.
struct LogReadMark {
    std::int64_t offset = 0;
    std::uint64_t readHash = 0;
    bool operator==(const LogReadMark&) const = default;
};

// The log's last line without a line end, as a reading left it (it may be half written):
// where it begins, how many bytes it has, their hash, and when a reading first found those
// bytes there (a monotonic clock's milliseconds). A reading takes it only once it has stayed
// the same for kTailSettleMs.
struct LogTailMark {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::uint64_t hash = 0;
    std::int64_t seenMs = 0;
    bool SameBytes(const LogTailMark& other) const {
        return offset == other.offset && length == other.length && hash == other.hash;
    }
    bool operator==(const LogTailMark&) const = default;
};

// How long a last line without a line end must stay unchanged before it is taken as it stands.
inline constexpr std::int64_t kTailSettleMs = 100;

// What the readings of the log have found so far, and where they left the log.
struct BalanceState {
    double current = 0.0;   // balance of the last good log line, roubles
    double previous = 0.0;  // balance held just before the last line of the last reading
    double change = 0.0;    // previous - current; > 0 money spent
    double shown = 0.0;     // the balance the last notification showed (at start, the held one)
    std::string paymentDateText = kNoData;  // date text of the last good line, as it came
    std::optional<LogReadMark> readTo;      // none when the log holds no bytes already kept
    std::optional<LogTailMark> tailLeft;    // none when there was no such line
    // The bytes up to readTo are kept and the log may be written, but they could not be cut
    // yet (the dialer held the lock, or what follows them ends inside a line): a look cuts
    // them even when the log has not changed.
    bool cutOwed = false;
    // A cut took from the log the bytes whose mark the hive stores with the last reading, and
    // the hive was busy (or refused) when that mark was to be cleared: a later look clears
    // it, unless a new reading stores a mark of its own first. Left in the hive, a mark
    // would make a start skip new lines that begin with the same bytes as those cut.
    bool markClearOwed = false;
    // No cut of the log is left half done (by a crash, or a write that failed in its midst):
    // until a reading has made sure, it first finishes or drops what the cut's record says.
    bool cutSettled = false;
};

// The separators of the user's locale as they stood when the program started; the balance
// conversion and the amount format use these, never the C library's global locale.
struct Separators {
    char decimal = '.';
    char thousand = ',';
};

// What the service has still to learn from the store. Another process (a backup, the hive
// tool in a script) may hold the hive for longer than a call waits; what could not be read
// then is read at later polls, and the log is not read while anything is owed, so that the
// counter is never written before it was read.
struct ServiceStoreOwed {
    bool settings = false;  // the settings not read yet
    bool counter = false;   // the daily counter not read yet
    bool history = false;   // the last reading recorded (the balance to go on from) not read yet
    bool Any() const { return settings || counter || history; }
};

// Why something could not be stored (empty once it was), and whether the service has said so
// yet: the counter at the last try, or the history of readings (a newer version's, a damaged
// one: the counter is stored without it).
struct StoreTrouble {
    std::string reason;
    bool told = false;
};

// What the service found damaged in the hive at its start and went on without, each said
// once on stderr and then emptied. Kept apart from the troubles above, which the next store
// clears, perhaps before they were said.
struct StoreDamageFound {
    std::string hive;     // the store's key cannot be read: the settings are the defaults
    std::string counter;  // the day's counter: 0 from the start
    std::string history;  // the log's mark or the last balance: left out
};

// All that the service knows of the balance, the counter, the store and the log between two
// looks at the log. The program shell owns it and hands it to the operations by reference.
// What is not here belongs to the screen and the desktop, each kept where it is used, and
// none of it is ever written back here:
// - NotificationCycle (ui/notification_cycle): the schedule's CycleState (phase, deadline,
//   the slide's top, whether a notification is owed, the quiet), the model of the band in
//   front (what the warning and the slide go on showing) and the watch's own (the path
//   watched, its pause after failed looks, whether its stamp moved past the last look);
// - ServiceTray (ui/service_tray): the tooltip it shows, so that it is set only when it
//   differs;
// - DesktopNotifications (ui/desktop_notifications): the id the notification server gave the
//   last one mirrored, whether a screen reader runs, and what waits for a call on its way.
// These are what the screen and the bus show now, not what the service counts: a restart
// makes them afresh.
struct ServiceState {
    Settings settings;
    DailyCounter counter;
    BalanceState balance;
    // Where a cut of the log that moves bytes writes down what it does, so that a start after
    // a crash in its midst finishes it (beside the hive); empty: such a cut waits, and the
    // log is read on after the bytes kept.
    std::string logCutRecordPath;
    // The hive the store keeps the settings, the counter and the history in, found once at
    // the start; the operations over the state reach it there.
    std::string hivePath;
    // The log's file stamp at the last completed reading; none before the first.
    std::optional<FileStamp> logStampSeen;
    ServiceStoreOwed owed;
    StoreTrouble counterTrouble;
    StoreTrouble historyTrouble;
    // Whether the service has said that no log is chosen (once a run).
    bool noLogTold = false;
    // Whether the last look at the log failed for a reason that may pass (the dialer held the
    // log's lock, the log could not be read, the hive was busy or refused the write): the
    // look is then tried again after a pause, whatever the watch says.
    bool lookFailed = false;
    Separators separators;
    // The device services the operations use: the program shell's, or a test's doubles. Not
    // remembered, only handed on.
    Services services;
    // What the start found damaged in the hive, until said (TakeCounterStoreNotice,
    // TakeHistoryNotice).
    StoreDamageFound damageFound;
};

// What to do when the settings, read, choose no log: said once a run, since the service then
// reads nothing at all and a user who started it sees no other sign of why. None while the
// settings are still owed (a busy hive) or when a log is chosen.
inline constexpr const char* kNoLogNotice =
    "ledgerix: Выберите файл журнала или модем в настройках";
std::optional<std::string> TakeNoLogNotice(ServiceState& state);

// The separators of the locale service as they stand now.
Separators CaptureSeparators(const LocaleInfo& locale);

}  // namespace ledgerix
