/*
 * Names the failures and words them for people. One table serves the names in both directions,
 * while the two text functions each switch over the failure and fill in what the detail holds. A
 * case that has its own wording returns at once; Other leaves the switch and gets the general line
 * at the end. The small helpers give the variable parts the same form in both languages.
 */
#include "core/ussd_failure.h"

#include <array>

namespace ledgerix {

namespace {

struct Entry {
    UssdFailure failure;
    std::string_view name;
};

// A new failure needs its row here: without one its name comes out as "other" and reads back as
// Other, so the window would show the general line. The array takes its size from the rows.
constexpr std::array kNames{
    Entry{UssdFailure::NoModemManager, "no-modemmanager"},
    Entry{UssdFailure::NoModem, "no-modem"},
    Entry{UssdFailure::ModemNotReady, "modem-not-ready"},
    Entry{UssdFailure::NotAllowed, "not-allowed"},
    Entry{UssdFailure::Unsupported, "unsupported"},
    Entry{UssdFailure::NetworkError, "network-error"},
    Entry{UssdFailure::NoReply, "no-reply"},
    Entry{UssdFailure::NoCode, "no-code"},
    Entry{UssdFailure::Other, "other"},
};

// "30 s" or "1500 ms"; Russian units when asked.
std::string Duration(long long ms, bool russian) {
    // Whole seconds are told by the remainder: 30000 gives "30 s", 1500 stays "1500 ms", and 0
    // gives "0 s".
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + (russian ? " с" : " s");
    return std::to_string(ms) + (russian ? " мс" : " ms");
}

// The operator as the user knows it: by name, with MCC+MNC beside it when both are known.
std::string Operator(const UssdFailureDetail& detail, const char* open, const char* close) {
    // Without a name the code stands alone, unquoted; with neither known the result is empty,
    // which the callers test to choose a sentence that names no operator.
    if (detail.operatorName.empty()) return detail.operatorCode;
    std::string text = open + detail.operatorName + close;
    if (!detail.operatorCode.empty()) text += " (" + detail.operatorCode + ")";
    return text;
}

std::string InParentheses(const std::string& text) {
    // The leading space belongs to the result, so a caller can append it straight to a sentence
    // and an empty text leaves no trace.
    return text.empty() ? std::string() : " (" + text + ")";
}

}  // namespace

// The view points at a string literal, so it stays valid for the whole run of the program.
std::string_view UssdFailureName(UssdFailure failure) {
    for (const Entry& entry : kNames) {
        if (entry.failure == failure) return entry.name;
    }
    return "other";
}

std::optional<UssdFailure> UssdFailureFromName(std::string_view name) {
    for (const Entry& entry : kNames) {
        // The match is exact, case included. A caller has to decide what an unknown name means;
        // ParseUssdCheck takes it as Other.
        if (entry.name == name) return entry.failure;
    }
    return std::nullopt;
}

// Unlike the tool's text, this one shows detail.detail only in the general line; the other cases
// rely on their own Russian wording, as the detail is in English.
std::string UssdFailureWindowText(UssdFailure failure, const UssdFailureDetail& detail) {
    switch (failure) {
        case UssdFailure::NoModemManager:
            return "ModemManager не запущен: без него модем недоступен.";
        case UssdFailure::NoModem:
            return "Модем не найден. Модем, который работает только как сетевая карта (HiLink), "
                   "ModemManager не видит, и USSD-запросы он не принимает.";
        case UssdFailure::ModemNotReady:
            return "Модем ещё не готов: он не зарегистрирован в сети (нет SIM-карты, нужен "
                   "PIN-код или модем выключен).";
        case UssdFailure::NotAllowed:
            return "ModemManager не разрешает USSD-запросы вне активного сеанса: запрос "
                   "возможен только из сеанса, открытого на экране этого компьютера.";
        case UssdFailure::Unsupported:
            return "Модем не поддерживает USSD-запросы, или они недоступны при подключении "
                   "только к LTE.";
        case UssdFailure::NetworkError:
            // The space before the code is inside the condition, so an unknown code leaves no
            // double space. The conditional yields a std::string, which is what lets the literals
            // be joined with +.
            return "Сеть отклонила запрос" + (detail.code.empty() ? "" : " " + detail.code) +
                   ". Проверьте код и попробуйте позже.";
        case UssdFailure::NoReply:
            return "Нет ответа на запрос" + (detail.code.empty() ? "" : " " + detail.code) +
                   " за " + Duration(detail.timeoutMs, true) + ".";
        // The braces give `who` a scope of its own; without them the jump to the next case would
        // cross its initialization and not compile.
        case UssdFailure::NoCode: {
            const std::string who = Operator(detail, "«", "»");
            return (who.empty() ? std::string("Модем не называет оператора, и код запроса баланса "
                                              "неизвестен")
                                : "Код запроса баланса для оператора " + who + " неизвестен") +
                   ": введите его в поле «Код USSD».";
        }
        // With no default label a compiler can warn when a new failure has no case. A value
        // outside the enumeration also ends up at the line below.
        case UssdFailure::Other:
            break;
    }
    // The full stop is added only when there is no detail; a detail ends the line in its own
    // words.
    return "Баланс не получен" + (detail.detail.empty() ? std::string(".") : ": " + detail.detail);
}

std::string UssdFailureToolText(UssdFailure failure, const UssdFailureDetail& detail) {
    switch (failure) {
        case UssdFailure::NoModemManager:
            // A detail here means the bus itself could not be reached; without one the line says
            // that the service is absent from the bus.
            if (!detail.detail.empty()) return "cannot reach the system bus: " + detail.detail;
            return "ModemManager is not running (no org.freedesktop.ModemManager1 on the system "
                   "bus)";
        case UssdFailure::NoModem:
            // The detail continues the phrase "no modem", so it has to be worded as its ending.
            if (!detail.detail.empty()) return "no modem " + detail.detail;
            return "ModemManager has no modem; a modem that works as a network card only "
                   "(HiLink) is never seen by ModemManager and cannot take USSD";
        case UssdFailure::ModemNotReady:
            // Here the detail replaces the line instead of being added to it, so it must make
            // sense alone.
            return detail.detail.empty() ? std::string("the modem is not ready") : detail.detail;
        case UssdFailure::NotAllowed:
            return "not allowed to send USSD requests outside the active session: ModemManager "
                   "takes them only from the session at the computer's screen" +
                   InParentheses(detail.detail);
        case UssdFailure::Unsupported:
            return "the modem does not support USSD, or USSD is not available on an LTE-only "
                   "connection" +
                   InParentheses(detail.detail);
        case UssdFailure::NetworkError:
            return "the network refused " + detail.code +
                   (detail.detail.empty() ? std::string() : ": " + detail.detail);
        case UssdFailure::NoReply:
            return "no reply to " + detail.code + " within " + Duration(detail.timeoutMs, false);
        case UssdFailure::NoCode: {
            const std::string who = Operator(detail, "\"", "\"");
            return (who.empty()
                        ? std::string("the modem names no operator, so the balance request is "
                                      "not known")
                        : "no balance request is known for the operator " + who) +
                   "; pass --code, or enter the code in Ledgerix's settings";
        }
        case UssdFailure::Other:
            break;
    }
    // As for a modem that is not ready, the detail is the whole line, with no introduction.
    return detail.detail.empty() ? std::string("the balance request failed") : detail.detail;
}

}  // namespace ledgerix
