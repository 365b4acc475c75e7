#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/datetime.h"
#include "platform/file_system.h"

namespace ledgerix {

class TMainForm;
class TSetupForm;

// Process-wide state. It belongs to the program shell, which sets it up at start
// (app/main.cpp); the balance tracking, the cycle and the windows read and write it.

// Balance state.
extern double CurrentBalance;        // balance of the last good log line, roubles
extern double PreviousBalance;       // balance held just before the last line of the last reading
extern double BalanceChange;         // PreviousBalance - CurrentBalance; > 0 money spent
extern std::string PaymentDateText;  // date text of the last good line
// The log's stamp at the last completed reading; none before the first. Memory only.
extern std::optional<FileStamp> LastLogAge;
// How far a log that could not be emptied was read, and what it read there: the next reading
// starts at `offset` when the log (whatever its inode) is no shorter and its first and last
// 4 KiB before `offset` hash as they did; otherwise at its start. None when the log was
// emptied. Memory only.
struct LogReadMark {
    std::int64_t offset = 0;
    std::uint64_t readHash = 0;
    bool operator==(const LogReadMark&) const = default;
};
extern std::optional<LogReadMark> LogReadTo;
// The log's last line without a line end, as the last reading left it (it may be half
// written): where it begins, how many bytes it has and their hash. The next reading takes it
// only when it finds the same. None when there was no such line. Memory only.
struct LogTailMark {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::uint64_t hash = 0;
    bool operator==(const LogTailMark&) const = default;
};
extern std::optional<LogTailMark> LogTailLeft;

// Settings and the daily counter, loaded from the store at service start.
extern std::string LogPath;
extern std::int32_t RubDay;     // roubles per day; 0 = no budget
extern double LastCountMinus;   // roubles spent on the counting day
extern DateTime LastCountDate;  // the moment the current counting day began

// Presentation.
extern std::string VersionString;   // kVersion (core/version.h)
extern std::string CurrencySuffix;  // "руб", set by the notification window
extern std::int32_t SlideTop;       // the notification window's top while it slides out
extern TMainForm* MainForm;         // the current notification window, or none
extern TSetupForm* SetupForm;       // the settings window, or none

inline constexpr const char* kNoData = "нет данных";

// The separators of the user's locale as they stood when the program started; the balance
// conversion and the amount format use these, never the C library's global locale.
struct StartupSeparators {
    char decimal = '.';
    char thousand = ',';
};
extern StartupSeparators StartupFormat;
// Reads the separators from the platform's locale service into StartupFormat.
void CaptureStartupFormat();

}  // namespace ledgerix
