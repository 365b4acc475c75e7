#include "core/tray_text.h"

#include "core/amount_format.h"
#include "core/counting_day.h"
#include "core/notification_model.h"
#include "core/notification_texts.h"

namespace ledgerix {

namespace {

std::string SpentTodayLine(const ServiceState& state, DaysSince1899 now) {
    // What the counter counts for today: nothing once a new counting day has begun, and
    // still the count after the clock was set back into a day already counted.
    const double spent = NewCountingDay(state.counter.countingDay, CalendarTimeOf(now))
                             ? 0.0
                             : state.counter.spentOnCountingDay;
    const char decimal = state.separators.decimal;
    std::string line = "Потрачено сегодня: " + FormatAmount(spent, decimal);
    if (state.settings.rubDay > 0) {
        line += " из " + FormatAmount(state.settings.rubDay, decimal);
    }
    return line + " " + kCurrencySuffix;
}

}  // namespace

std::string TrayText(const ServiceState& state, DaysSince1899 now) {
    const NotificationModel model = MakeNotification(state, now);
    return model.balanceCaption + "\n" + SpentTodayLine(state, now) + "\n" + model.dateCaption;
}

}  // namespace ledgerix
