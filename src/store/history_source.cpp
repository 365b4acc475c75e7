/*
 * Opens the hive for reading, sorts what it finds into one HistorySource and gathers the facts for
 * a period. LookAtHistory comes first: its look holds the open hive, which ReadHistoryFacts
 * queries only when the source is Ours. Busy and read errors are asked of the hive after the
 * queries and outrank their results.
 */
#include "store/history_source.h"

#include "registry/history.h"

namespace ledgerix {

namespace {

HistorySource SourceOf(registry::Hive::OpenStatus status) {
    switch (status) {
        case registry::Hive::OpenStatus::Busy:
            return HistorySource::Busy;
        case registry::Hive::OpenStatus::Missing:
            return HistorySource::NoHive;
        // Asked only when no hive was opened, so whatever else kept it shut counts as Unusable.
        default:
            return HistorySource::Unusable;
    }
}

HistorySource SourceOf(registry::HistoryFormat format) {
    switch (format) {
        case registry::HistoryFormat::Missing:
            return HistorySource::Missing;
        case registry::HistoryFormat::Newer:
            return HistorySource::Newer;
        case registry::HistoryFormat::Damaged:
            return HistorySource::Damaged;
        case registry::HistoryFormat::Ours:
            break;
    }
    return HistorySource::Ours;
}

}  // namespace

HistoryLook LookAtHistory(const std::string& hivePath, int waitMs) {
    HistoryLook look;
    registry::Hive::OpenStatus status = registry::Hive::OpenStatus::Ok;
    look.hive = registry::Hive::Open(hivePath, registry::Hive::Mode::Read, &status, waitMs);
    if (!look.hive) {
        look.source = SourceOf(status);
        return look;
    }
    registry::History history(*look.hive);
    look.source = SourceOf(history.Format());
    if (look.source == HistorySource::Ours) look.revision = history.Revision();
    // A page SQLite could not read: the file is damaged, whatever was read besides.
    if (!look.hive->ReadError().empty()) look.source = HistorySource::Damaged;
    // Checked last, so Busy wins over Damaged.
    if (look.hive->WasBusy()) look.source = HistorySource::Busy;
    return look;
}

// The caller sets facts.today beforehand. False means only that the hive was busy, with facts
// perhaps half filled; damage returns true and shows in look.source.
bool ReadHistoryFacts(HistoryLook& look, HistoryPeriod period, HistoryFacts& facts) {
    facts.periodFirst = PeriodFirstDay(period, facts.today, std::nullopt);
    if (look.source != HistorySource::Ours) return true;
    registry::History history(*look.hive);
    const std::optional<std::string> first = history.FirstDay();
    if (first) facts.firstRecorded = DayNumber(*first);
    facts.last = history.Last();
    // Worked out again now that the first recorded day is known.
    facts.periodFirst = PeriodFirstDay(period, facts.today, facts.firstRecorded);
    facts.periodDays = history.Days(DayKey(facts.periodFirst), "");
    // Today counts as one of the kForecastDays days, hence the minus 1.
    facts.recentDays = history.Days(DayKey(facts.today - (kForecastDays - 1)), "");
    if (look.hive->WasBusy()) return false;
    // Days cut short by a corrupt page would show a wrong history: none is shown, and the
    // window's line says why.
    if (!look.hive->ReadError().empty()) {
        look.source = HistorySource::Damaged;
        facts.firstRecorded.reset();
        facts.last.reset();
        facts.periodFirst = PeriodFirstDay(period, facts.today, std::nullopt);
        facts.periodDays.clear();
        facts.recentDays.clear();
    }
    return true;
}

}  // namespace ledgerix
