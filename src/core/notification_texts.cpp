/*
 * Joins fixed captions with values for the notification window and the splash. Both balance lines
 * go through Amount, so number, blank and currency look alike in each.
 */
#include "core/notification_texts.h"

#include "core/amount_format.h"

namespace ledgerix {

namespace {

std::string Amount(double value, std::string_view currency, char decimal) {
    return FormatAmount(value, decimal) + " " + std::string(currency);
}

}  // namespace

std::string BalanceLine(double balance, std::string_view currency, char decimal) {
    return "Баланс: " + Amount(balance, currency, decimal);
}

std::string BalanceChangeLine(double change, std::string_view currency, char decimal) {
    if (change > 0) return "Списано: " + Amount(change, currency, decimal);
    // The caption already tells the direction, so the sign is dropped: -50 is shown as 50.
    if (change < 0) return "Счет пополнен на: " + Amount(change * -1.0, currency, decimal);
    // Reached by zero and also by a NaN, which fails both comparisons.
    return "Нет изменений";
}

std::string PaymentDateLine(std::string_view paymentText) {
    return "Дата действия платежа: " + std::string(paymentText);
}

std::string SplashText(std::string_view version) {
    return "Tornvale Ledgerix " + std::string(version);
}

}  // namespace ledgerix
