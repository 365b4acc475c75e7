#include "store/counter_store.h"

#include <bit>
#include <cstdio>

namespace ledgerix {

namespace {

using registry::Hive;

store::StoreStatus ReadStoredDouble(std::string_view name, double& value, store::StoreWait wait) {
    store::StoreStatus status = store::StoreStatus::Default;
    const auto key = store::StoreKey::OpenExisting(wait, &status);
    if (!key) return status;
    const auto stored = key->ReadDouble(name);
    if (stored) value = *stored;
    return key->StatusOf(stored.has_value());
}

store::StoreStatus StoreDouble(std::string_view name, double value, store::StoreWait wait) {
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(wait, &status, nullptr);
        if (!key) return status;
        return key->StatusOf(key->WriteDouble(name, value));
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

// Why a transaction on the key was not stored, in a few words.
std::string WhyNotStored(const store::StoreKey& key) {
    if (key.Busy()) return "another program holds the hive";
    return key.LastError().empty() ? "the hive cannot be written" : key.LastError();
}

// A stored counter value as the double it holds; none, with why, for anything else.
std::optional<double> StoredDouble(const registry::Value& value, std::string& why) {
    if (value.type != registry::ValueType::Binary || value.data.size() != 8) {
        why = "is not 8 bytes of REG_BINARY";
        return std::nullopt;
    }
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i) bits |= std::uint64_t{value.data[i]} << (8 * i);
    return std::bit_cast<double>(bits);
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The moments a counting day can begin at: years 1 to 9999, as the calendar knows them.
bool IsCountDate(double value) {
    const auto first = static_cast<double>(DaysFromEpoch(1, 1, 1));
    const auto past = static_cast<double>(DaysFromEpoch(9999, 12, 31) + 1);
    return value >= first && value < past;
}

bool IsDaysSpending(double value) {
    return value >= 0.0 && value <= kMaxSpentOnCountingDay;
}

// The number the value `name` holds when `fits` takes it; none, with why (as "… is no
// `what`" for a number that does not fit), for anything else.
std::optional<double> StoredNumber(const registry::Value& value, std::string_view name,
                                   bool (*fits)(double), const char* what, std::string& why) {
    std::string how;
    const auto number = StoredDouble(value, how);
    if (!number) {
        why = std::string(name) + " " + how;
        return std::nullopt;
    }
    if (!fits(*number)) {
        why = std::string(name) + " = " + Number(*number) + " is no " + what;
        return std::nullopt;
    }
    return number;
}

// What a reading's history left out; for row numbers used up, how to number them again.
std::string HistoryLeftOut(const std::string& left, const std::string& hive) {
    if (left.find(registry::kRowNumbersUsedUp) == std::string::npos) return left;
    return left + "; to number them again, stop the service and run: sqlite3 '" + hive +
           "' \"UPDATE sqlite_sequence SET seq = (SELECT coalesce(max(seq), 0) FROM"
           " history) WHERE name = 'history'\"";
}

}  // namespace

store::StoreStatus ReadServiceCounter(double& spentOnCountingDay, DaysSince1899& countingDay,
                                      DaysSince1899 now, std::string* damage,
                                      store::StoreWait wait) {
    spentOnCountingDay = 0.0;
    countingDay = now;
    if (damage != nullptr) damage->clear();
    try {
        Hive::OpenStatus open = Hive::OpenStatus::Unusable;
        auto hive = Hive::Open(wait.hive, Hive::Mode::Read, &open, wait.ms);
        if (!hive) {
            return open == Hive::OpenStatus::Busy ? store::StoreStatus::Busy
                                                  : store::StoreStatus::Default;
        }
        const auto key = hive->OpenKey(store::kKeyPath);
        const auto minus = key ? hive->QueryValue(*key, store::kLastCountMinus) : std::nullopt;
        const auto date = key ? hive->QueryValue(*key, store::kLastCountDate) : std::nullopt;
        if (hive->WasBusy()) return store::StoreStatus::Busy;
        std::string why;
        if (!hive->ReadError().empty()) {
            why = "the day's counter cannot be read: " + hive->ReadError();
        } else {
            double counted = 0.0;
            DaysSince1899 began = now;
            if (minus) {
                const auto value = StoredNumber(*minus, store::kLastCountMinus, IsDaysSpending,
                                                "day's spending", why);
                if (value) counted = *value;
            }
            if (why.empty() && date) {
                const auto value =
                    StoredNumber(*date, store::kLastCountDate, IsCountDate, "date", why);
                if (value) began = *value;
            }
            if (why.empty()) {
                spentOnCountingDay = counted;
                countingDay = began;
                return minus || date ? store::StoreStatus::Done : store::StoreStatus::Default;
            }
        }
        if (damage != nullptr) *damage = why;
        return store::StoreStatus::Default;
    } catch (...) {
        spentOnCountingDay = 0.0;
        countingDay = now;
        return store::StoreStatus::Default;
    }
}

store::StoreStatus ReadCountMinus(double& value, store::StoreWait wait) {
    value = 0.0;
    try {
        return ReadStoredDouble(store::kLastCountMinus, value, wait);
    } catch (...) {
        value = 0.0;
        return store::StoreStatus::Default;
    }
}

store::StoreStatus ReadCountDate(DaysSince1899& value, DaysSince1899 now, store::StoreWait wait) {
    value = now;
    try {
        return ReadStoredDouble(store::kLastCountDate, value, wait);
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

store::StoreStatus StoreSpentOnCountingDay(double spentOnCountingDay, store::StoreWait wait) {
    return StoreDouble(store::kLastCountMinus, spentOnCountingDay, wait);
}

store::StoreStatus StoreCountingDay(DaysSince1899 countingDay, store::StoreWait wait) {
    return StoreDouble(store::kLastCountDate, countingDay, wait);
}

store::StoreStatus StoreCounter(double spentOnCountingDay, DaysSince1899 countingDay,
                                store::StoreWait wait, std::string* reason) {
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(wait, &status, reason);
        if (!key) return status;
        const bool stored = key->Begin() &&
                            key->WriteDouble(store::kLastCountMinus, spentOnCountingDay) &&
                            key->WriteDouble(store::kLastCountDate, countingDay) && key->Commit();
        if (!stored && reason != nullptr) *reason = WhyNotStored(*key);
        return key->StatusOf(stored);
    } catch (...) {
        if (reason != nullptr) *reason = "out of memory";
        return store::StoreStatus::Default;
    }
}

// Kept whole: its tries share one key and one transaction's rollback, and read best in order.
store::StoreStatus StoreReading(double spentOnCountingDay, DaysSince1899 countingDay,
                                const ReadingRecord& record, std::string* reason,
                                std::string* historyTrouble, store::StoreWait wait) {
    if (historyTrouble != nullptr) historyTrouble->clear();
    try {
        store::StoreStatus status = store::StoreStatus::Default;
        auto key = store::StoreKey::CreateAndOpen(wait, &status, reason);
        if (!key) return status;
        // Where a try stopped; everything it did is undone.
        enum class Stop { None, Counter, History, Row, Mark };
        std::string refused;  // SQLite's words for the part of the history that was refused
        // One try: the counter, then as much of the history as is asked for.
        const auto attempt = [&](bool withHistory, bool withRow, bool withMark) {
            const auto stop = [&](Stop where) {
                if (where == Stop::Row || where == Stop::Mark || where == Stop::History) {
                    refused = key->LastError();
                }
                key->Hive().Rollback();
                return where;
            };
            if (!key->Begin()) return Stop::Counter;
            if (record.counterChanged &&
                !(key->WriteDouble(store::kLastCountMinus, spentOnCountingDay) &&
                  key->WriteDouble(store::kLastCountDate, countingDay))) {
                return stop(Stop::Counter);
            }
            // The balance goes with the row; a reading whose row is left out keeps it in the
            // key, so that a start never goes on from an older row.
            bool rowKept = false;
            if (withHistory) {
                registry::History history(key->Hive());
                // The history is checked once, by Prepare, on the common path.
                if (history.Prepare()) {
                    if (withRow && !history.Append(record.row)) return stop(Stop::Row);
                    if (withMark && !history.WriteMark(record.mark)) return stop(Stop::Mark);
                    rowKept = withRow;
                } else {
                    // Not made: one this version may not write (a newer one, a damaged one),
                    // which the notifier goes on without, storing the counter alone; or one
                    // that could not be made or read.
                    std::string why;
                    const registry::HistoryFormat format = history.Format(&why);
                    if (format != registry::HistoryFormat::Newer &&
                        format != registry::HistoryFormat::Damaged) {
                        return stop(Stop::History);
                    }
                    if (historyTrouble != nullptr) *historyTrouble = why;
                }
            }
            if (!(rowKept ? key->Remove(store::kLastBalance)
                          : key->WriteDouble(store::kLastBalance, record.row.balance))) {
                return stop(Stop::Counter);
            }
            return key->Commit() ? Stop::None : Stop::Counter;
        };
        // A part of the history that is refused is left out, and the rest tried again without
        // it: the counter and the log's cut never wait for a history that will not take them.
        Stop stopped = attempt(true, true, true);
        std::string left;
        if (stopped == Stop::Row && !key->Busy()) {
            left = "its rows are refused (" + refused + ")";
            stopped = attempt(true, false, true);
        }
        if (stopped == Stop::Mark && !key->Busy()) {
            // The row, when it was not refused, goes without the mark.
            const bool row = left.empty();
            left += (left.empty() ? "" : "; ") + std::string("the log's mark is refused (") +
                    refused + ")";
            stopped = attempt(true, row, false);
        }
        if (stopped == Stop::History && !key->Busy()) {
            left = "it cannot be made or read (" + refused + ")";
            stopped = attempt(false, false, false);
        }
        if (stopped != Stop::None) {
            if (reason != nullptr) *reason = WhyNotStored(*key);
            return key->StatusOf(false);
        }
        if (!left.empty() && historyTrouble != nullptr) {
            *historyTrouble = HistoryLeftOut(left, wait.hive);
        }
        return store::StoreStatus::Done;
    } catch (...) {
        if (reason != nullptr) *reason = "out of memory";
        return store::StoreStatus::Default;
    }
}

store::StoreStatus ClearLogMark(store::StoreWait wait) {
    try {
        Hive::OpenStatus open = Hive::OpenStatus::Unusable;
        auto hive = Hive::Open(wait.hive, Hive::Mode::Write, &open, wait.ms);
        if (!hive) {
            if (open == Hive::OpenStatus::Busy) return store::StoreStatus::Busy;
            // A hive SQLite finds corrupt is not read at a start either: no mark is taken.
            return open == Hive::OpenStatus::Damaged ? store::StoreStatus::Done
                                                     : store::StoreStatus::Default;
        }
        const auto failed = [&] {
            const bool busy = hive->WasBusy();
            hive->Rollback();
            return busy ? store::StoreStatus::Busy : store::StoreStatus::Default;
        };
        if (!hive->Begin()) return failed();
        registry::History history(*hive);
        const registry::HistoryFormat format = history.Format();
        if (hive->WasBusy()) return failed();
        if (format != registry::HistoryFormat::Ours) {
            // None made yet, or one this version neither reads nor writes: no mark of ours.
            hive->Rollback();
            return store::StoreStatus::Done;
        }
        if (!history.WriteMark(registry::LogMark{}) || !hive->Commit()) return failed();
        return store::StoreStatus::Done;
    } catch (...) {
        return store::StoreStatus::Default;
    }
}

// Kept whole: the held balance and the history's last row decide together, read under one hive.
store::StoreStatus ReadLastReading(StoredReading& stored, std::string* historyTrouble,
                                   store::StoreWait wait) {
    stored = {};
    if (historyTrouble != nullptr) historyTrouble->clear();
    try {
        registry::Hive::OpenStatus open = registry::Hive::OpenStatus::Unusable;
        auto hive = registry::Hive::Open(wait.hive, registry::Hive::Mode::Read, &open, wait.ms);
        if (!hive) {
            if (open == registry::Hive::OpenStatus::Busy) return store::StoreStatus::Busy;
            return open == registry::Hive::OpenStatus::Missing ? store::StoreStatus::Done
                                                               : store::StoreStatus::Default;
        }
        // The balance the key holds while the history takes no rows is newer than any row, so
        // it decides, when it is a balance; when it is not, no row can be trusted either.
        std::optional<registry::Value> held;
        if (const auto key = hive->OpenKey(store::kKeyPath)) {
            held = hive->QueryValue(*key, store::kLastBalance);
        }
        if (hive->WasBusy()) return store::StoreStatus::Busy;
        std::optional<double> heldBalance;
        std::string heldDamage;
        if (held)
            heldBalance =
                StoredNumber(*held, store::kLastBalance, IsBalance, "balance", heldDamage);
        const auto addDamage = [&](const std::string& part) {
            stored.damage += (stored.damage.empty() ? "" : "; ") + part;
        };
        const auto withHeld = [&](store::StoreStatus status) {
            if (heldBalance) {
                if (!stored.last) stored.last.emplace();
                stored.last->balance = *heldBalance;
            } else if (!heldDamage.empty()) {
                stored.last.reset();
                addDamage(heldDamage + " (the balance is 0 until the log gives one)");
            }
            return status;
        };

        registry::History history(*hive);
        std::string why;
        const registry::HistoryFormat format = history.Format(&why);
        if (hive->WasBusy()) return store::StoreStatus::Busy;
        if (format == registry::HistoryFormat::Missing) return withHeld(store::StoreStatus::Done);
        if (format != registry::HistoryFormat::Ours) {
            if (historyTrouble != nullptr) *historyTrouble = why;
            return withHeld(store::StoreStatus::Default);
        }
        std::string lastDamage;
        std::string markDamage;
        stored.last = history.Last(&lastDamage);
        stored.mark = history.ReadMark(&markDamage);
        if (hive->WasBusy()) {
            stored = {};
            return store::StoreStatus::Busy;
        }
        if (!hive->ReadError().empty()) {
            // Neither can be trusted when the file could not be read where they are.
            stored = {};
            addDamage("its last reading cannot be read: " + hive->ReadError() +
                      (heldBalance ? " (the log is read from its start)"
                                   : " (the balance is 0 until the log gives one, and the log is"
                                     " read from its start)"));
            return withHeld(store::StoreStatus::Done);
        }
        // A balance the log reader would not take is no balance to go on from.
        if (stored.last && !IsBalance(stored.last->balance)) {
            lastDamage =
                "the last reading's balance " + Number(stored.last->balance) + " is no balance";
            stored.last.reset();
        }
        if (!lastDamage.empty() && !heldBalance) {
            addDamage(lastDamage + " (the balance is 0 until the log gives one)");
        }
        if (!markDamage.empty()) addDamage(markDamage + " (the log is read from its start)");
        return withHeld(store::StoreStatus::Done);
    } catch (...) {
        stored = {};
        return store::StoreStatus::Default;
    }
}

double GetLastCountMinus(store::StoreWait wait) {
    double value = 0.0;
    ReadCountMinus(value, wait);
    return value;
}

DaysSince1899 GetLastCountDate(DaysSince1899 now, store::StoreWait wait) {
    DaysSince1899 value = 0.0;
    ReadCountDate(value, now, wait);
    return value;
}

}  // namespace ledgerix
