/*
 * Defines the process-wide variables with their empty or zero starting values, and the function
 * that fills StartupFormat.
 */
#include "core/shared_state.h"

#include "platform/locale_info.h"
#include "platform/services.h"

namespace ledgerix {

double CurrentBalance = 0.0;
double PreviousBalance = 0.0;
double BalanceChange = 0.0;
std::string PaymentDateText;
std::optional<FileStamp> LastLogAge;
std::optional<LogReadMark> LogReadTo;
std::optional<LogTailMark> LogTailLeft;

std::string LogPath;
std::int32_t RubDay = 0;
double LastCountMinus = 0.0;
DateTime LastCountDate = 0.0;

std::string VersionString;
std::string CurrencySuffix;
std::int32_t SlideTop = 0;
TMainForm* MainForm = nullptr;
TSetupForm* SetupForm = nullptr;

StartupSeparators StartupFormat;

// Takes copies, so a later change of locale does not reach StartupFormat unless this runs again;
// until the first call it holds '.' and ','.
void CaptureStartupFormat() {
    const LocaleInfo& locale = TheLocale();
    StartupFormat.decimal = locale.DecimalSeparator();
    StartupFormat.thousand = locale.ThousandSeparator();
}

}  // namespace ledgerix
