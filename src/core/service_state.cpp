/*
 * Captures the locale's separators and hands out the notice about a missing log at most once per
 * state.
 */
#include "core/service_state.h"

#include "platform/locale_info.h"

namespace ledgerix {

Separators CaptureSeparators(const LocaleInfo& locale) {
    return {locale.DecimalSeparator(), locale.ThousandSeparator()};
}

std::optional<std::string> TakeNoLogNotice(ServiceState& state) {
    if (state.noLogTold || state.owed.settings || !state.settings.logPath.empty()) {
        return std::nullopt;
    }
    // Marked only when the notice is handed out, so settings still owed do not use it up.
    state.noLogTold = true;
    return std::string(kNoLogNotice);
}

}  // namespace ledgerix
