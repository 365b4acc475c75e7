/*
 * Runs one history command against the hive and sends the answer through the caller's writer.
 * RunHistoryTool parses the arguments, finds the hive's path and hands both to ExecuteHistory,
 * which picks the function for the command. Show, Export and Forget each open the hive for
 * themselves and check the history's format before using it. The two readers also ask the hive
 * afterwards whether it was busy or failed to read, since the rows alone would not tell. Failures
 * travel up as exceptions, and RunHistoryTool makes them one line on err and status 1.
 */
#include "history_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

#include "common/hive_open_text.h"
#include "common/version_line.h"
#include "core/datetime.h"
#include "core/day_key.h"
#include "day_table.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "registry/history.h"
#include "registry/hive.h"
#include "store/history_csv.h"
#include "store/settings_store.h"

namespace ledgerix::historytool {

using registry::History;
using registry::HistoryFormat;
using registry::Hive;

namespace {

HistoryError BusyHive(const std::string& hivePath) {
    return HistoryError(tools::BusyHiveText(hivePath));
}

// The hive, which must exist: the tool never makes one.
std::unique_ptr<Hive> OpenHive(const std::string& hivePath, Hive::Mode mode,
                               const Services& services) {
    // Tested before the open, so a directory or other special file at the path also reads as no
    // hive.
    if (!services.files->IsRegularFile(hivePath)) throw HistoryError(tools::NoHiveText(hivePath));
    Hive::OpenStatus status = Hive::OpenStatus::Ok;
    std::string reason;
    auto hive = Hive::Open(hivePath, mode, &status, Hive::kDefaultBusyTimeoutMs, &reason);
    if (!hive) throw HistoryError(tools::HiveOpenText(hivePath, status, reason));
    return hive;
}

// A history that SQLite could not read whole (a corrupt page): what was read is not the
// history, so it is an error, never an empty answer.
void ThrowIfUnread(const Hive& hive, const std::string& hivePath) {
    if (hive.ReadError().empty()) return;
    throw HistoryError("the history in " + hivePath + " cannot be read: " + hive.ReadError() +
                       "; the file is damaged");
}

// What the history is like; a history that cannot be used is an error (Missing is not).
HistoryFormat UsableFormat(Hive& hive, const std::string& hivePath) {
    std::string reason;
    const HistoryFormat format = History(hive).Format(&reason);
    // Asked before the format is judged, because a format looked up while the hive was locked
    // proves nothing.
    if (hive.WasBusy()) throw BusyHive(hivePath);
    if (format == HistoryFormat::Newer) {
        throw HistoryError("the history in " + hivePath + " cannot be used: " + reason +
                           "; use that version's ledgerix-history");
    }
    if (format == HistoryFormat::Damaged) {
        throw HistoryError("the history in " + hivePath + " cannot be read: " + reason);
    }
    // Newer and Damaged have thrown by now, so callers need only tell Missing from a history they
    // can use.
    return format;
}

// Hands the bytes to the writer; a failure is reported with the writer's errno.
class Output {
  public:
    explicit Output(const Writer& out) : out_(out) {}
    // Reports failure by its result, for code that takes a plain callback; Write below throws
    // instead.
    bool operator()(std::string_view bytes) {
        // After one failure nothing more goes to the writer, so the output never continues past a
        // gap and the first errno is kept.
        if (failed_) return false;
        if (bytes.empty() || out_(bytes)) return true;
        // Saved at once, before another call can change errno.
        error_ = errno;
        failed_ = true;
        return false;
    }
    bool failed() const { return failed_; }
    HistoryError Error() const {
        return HistoryError(std::string("cannot write to standard output: ") +
                            std::strerror(error_));
    }
    void Write(std::string_view bytes) {
        if (!(*this)(bytes)) throw Error();
    }

  private:
    // Only a reference, so the writer must outlive this object.
    const Writer& out_;
    bool failed_ = false;
    int error_ = 0;
};

// "YYYY-MM-DD" of the day `back` days before the date given.
std::string DayBefore(const CalendarTime& today, int back) {
    // Counted in day numbers, so month ends and leap years come out right: one day before 1 March
    // 2024 is 29 February.
    return DayKey(DaysFromEpoch(today.year, today.month, today.day) - back);
}

void Show(const HistoryCommand& command, const std::string& hivePath, Output& out,
          const Services& services) {
    // Read once, so both ends of the period rest on the same today even if midnight passes.
    const CalendarTime today = services.clock->LocalTime();
    const std::string last = DayBefore(today, 0);
    // Today is one of the days, hence the minus 1: 30 days reach back 29, and 1 day makes first
    // and last equal.
    const std::string first = DayBefore(today, command.days - 1);
    std::vector<registry::HistoryDay> days;
    {
        // The block ends this hive's life before ReadRubDay turns to the same path.
        const auto hive = OpenHive(hivePath, Hive::Mode::Read, services);
        if (UsableFormat(*hive, hivePath) == HistoryFormat::Missing) {
            out.Write("no history yet: the service records a reading at every balance it takes\n");
            return;
        }
        days = History(*hive).Days(first, last);
        // Checked before the rows are used: a list cut short by a lock or a bad page looks like
        // any other.
        if (hive->WasBusy()) throw BusyHive(hivePath);
        ThrowIfUnread(*hive, hivePath);
    }
    std::int32_t rubDay = 0;
    // Only Busy stops the table. After any other status rubDay is used as it stands, and at 0 no
    // day is marked as over budget.
    if (ReadRubDay(rubDay, store::AtHive(hivePath)) == store::StoreStatus::Busy)
        throw BusyHive(hivePath);
    if (days.empty()) {
        out.Write("no readings from " + first + " to " + last + "\n");
        return;
    }
    out.Write(FormatDayTable(days, rubDay));
}

void Export(const HistoryCommand& command, const std::string& hivePath, Output& out,
            const Services& services) {
    const auto hive = OpenHive(hivePath, Hive::Mode::Read, services);
    if (UsableFormat(*hive, hivePath) == HistoryFormat::Missing) {
        // Nothing recorded yet: the header alone, as for a period without readings.
        out.Write(std::string(kHistoryCsvHeader) + "\r\n");
        return;
    }
    History history(*hive);
    // Passed by std::ref so that a failure is recorded in this very object; a copy would keep it
    // to itself and the next test would miss it.
    const bool done = WriteHistoryCsv(history, command.from, command.to, std::ref(out));
    // The most exact cause comes first; the message about done is left for a stop that none of the
    // other tests explains.
    if (out.failed()) throw out.Error();
    if (hive->WasBusy()) throw BusyHive(hivePath);
    ThrowIfUnread(*hive, hivePath);
    if (!done) throw HistoryError("the history in " + hivePath + " could not be read whole");
}

void Forget(const HistoryCommand& command, const std::string& hivePath, Output& out,
            const Services& services) {
    // Stays 0 when there is no history yet, which is then reported as "deleted 0 readings" and not
    // as an error.
    std::int64_t deleted = 0;
    {
        const auto hive = OpenHive(hivePath, Hive::Mode::Write, services);
        // The transaction starts before the format is checked, so the check and the deletion see
        // the same state of the history.
        if (!hive->Begin()) {
            if (hive->WasBusy()) throw BusyHive(hivePath);
            throw HistoryError("the hive " + hivePath + " cannot be written: " + hive->LastError());
        }
        bool committed = false;
        try {
            if (UsableFormat(*hive, hivePath) == HistoryFormat::Ours) {
                const auto count = History(*hive).Forget(command.before);
                // No count means the deletion failed; a count of 0 is a success that found nothing
                // old enough.
                if (!count) {
                    if (hive->WasBusy()) throw BusyHive(hivePath);
                    throw HistoryError("cannot delete from the history in " + hivePath + ": " +
                                       hive->LastError());
                }
                deleted = *count;
            }
            if (!hive->Commit()) {
                if (hive->WasBusy()) throw BusyHive(hivePath);
                throw HistoryError("the hive " + hivePath +
                                   " cannot be written: " + hive->LastError());
            }
            committed = true;
        } catch (...) {
            // Runs while the hive is still open. The messages above are built before this, so
            // LastError in them tells of the failed step and not of the rollback.
            if (!committed) hive->Rollback();
            throw;
        }
    }
    // Said only after the commit. If this write fails the tool ends with status 1, yet the
    // readings are gone.
    out.Write("deleted " + std::to_string(deleted) + (deleted == 1 ? " reading" : " readings") +
              " before " + command.before + "\n");
}

}  // namespace

void ExecuteHistory(const HistoryCommand& command, const std::string& hivePath,
                    const Writer& writer, const Services& services) {
    Output out(writer);
    switch (command.operation) {
        case Operation::Help:
            out.Write(HistoryUsage());
            return;
        case Operation::Version:
            out.Write(tools::VersionLine("ledgerix-history"));
            return;
        case Operation::Show:
            Show(command, hivePath, out, services);
            return;
        case Operation::Export:
            Export(command, hivePath, out, services);
            return;
        case Operation::Forget:
            Forget(command, hivePath, out, services);
            return;
    }
}

int RunHistoryTool(const std::vector<std::string>& args, const Writer& out, std::ostream& err,
                   const Services& services) {
    try {
        const HistoryCommand command = ParseHistoryCommand(args);
        // Help and version need no hive, so they work even where no path for one can be found.
        const bool needsHive =
            command.operation != Operation::Help && command.operation != Operation::Version;
        const std::string hivePath = needsHive ? registry::HivePath() : std::string();
        if (needsHive && hivePath.empty()) {
            throw HistoryError("no place for the hive: set LEDGERIX_REGISTRY or HOME");
        }
        ExecuteHistory(command, hivePath, out, services);
        return 0;
    } catch (const HistoryError& error) {
        // Must stand before the std::exception handler, which would catch this type too. Its text
        // was made one line when it was constructed; the other handler has to do that itself.
        err << "ledgerix-history: " << error.what() << '\n';
    } catch (const std::exception& error) {
        err << "ledgerix-history: " << OneLine(error.what()) << '\n';
    }
    return 1;
}

}  // namespace ledgerix::historytool
