#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/history_view.h"
#include "registry/hive.h"

namespace ledgerix {

// The history window's reads of the hive, free of the toolkit: each opens the hive read-only
// for a look of its own, waiting at most `waitMs` for another program's lock.

// A look at the hive's history; `hive` stays open for reading it when the source is ours.
struct HistoryLook {
    std::unique_ptr<registry::Hive> hive;
    HistorySource source = HistorySource::Unknown;
    std::optional<std::int64_t> revision;  // ours only
};
HistoryLook LookAtHistory(const std::string& hivePath, int waitMs);

// What the window shows of a period, read through a look. `facts` comes with its moment and
// day; the period's days, the recent ones, the first recorded day and the last reading are
// filled in where the history is ours, the period's first day always. False when the hive
// was busy before all was read (nothing to show: the next try reads again). A page that
// cannot be read turns the look damaged and leaves the facts without days, never cut short.
bool ReadHistoryFacts(HistoryLook& look, HistoryPeriod period, HistoryFacts& facts);

}  // namespace ledgerix
