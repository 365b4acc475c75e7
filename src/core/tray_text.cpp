#include "core/tray_text.h"

#include "core/amount_format.h"
#include "core/notification_model.h"
#include "core/notification_texts.h"

namespace ledgerix {

namespace {

bool SameDate(DateTime a, DateTime b) {
    const CalendarTime x = DecodeDateTime(a);
    const CalendarTime y = DecodeDateTime(b);
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

std::string SpentTodayLine(const ServiceState& state, DateTime now) {
    const double spent = SameDate(state.counter.countDate, now) ? state.counter.countMinus : 0.0;
    const char decimal = state.separators.decimal;
    std::string line = "Потрачено сегодня: " + FormatAmount(spent, decimal);
    if (state.settings.rubDay > 0) {
        line += " из " + FormatAmount(state.settings.rubDay, decimal);
    }
    return line + " " + kCurrencySuffix;
}

}  // namespace

std::string TrayText(const ServiceState& state, DateTime now) {
    const NotificationModel model = MakeNotification(state, now);
    return model.balanceCaption + "\n" + SpentTodayLine(state, now) + "\n" + model.dateCaption;
}

}  // namespace ledgerix
