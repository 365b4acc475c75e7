#pragma once

#include <string>
#include <string_view>

namespace ledgerix {

// The texts of the notification window, made from the values as they stand; amounts in the
// pattern "0.##" with the given decimal separator (the one captured at start), one blank,
// then the currency.

// "Баланс: " and the balance.
std::string BalanceLine(double balance, std::string_view currency, char decimal);

// "Списано: " and the amount for a change above 0 (money spent), "Счет пополнен на: " and the
// amount without its sign for a change below 0 (a top-up), else "Нет изменений" alone.
std::string BalanceChangeLine(double change, std::string_view currency, char decimal);

// "Дата действия платежа: " and the payment text as it is.
std::string PaymentDateLine(std::string_view paymentText);

// The name and version the splash shows, and the panel again after the payment warning.
std::string SplashText(std::string_view version);

// The currency the notification's amounts are in.
inline constexpr const char* kCurrencySuffix = "руб";

// The payment warning on the panel.
inline constexpr const char* kPaymentWarningText = "Срок платежа заканчивается";

}  // namespace ledgerix
