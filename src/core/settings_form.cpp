#include "core/settings_form.h"

#include <utility>

#include "core/ussd_failure.h"
#include "core/ussd_settings.h"

namespace ledgerix {

namespace {

constexpr const char* kNotSaved = "Настройки не сохранены";
constexpr const char* kNoSource =
    "Настройки не сохранены: выберите файл журнала кнопкой «Найти ...» или включите опрос "
    "модема в разделе «Баланс из модема».";
// One rule, said as a line of its own by the check and after kNotSaved by a save.
constexpr const char* kCodeRule = "USSD набирается цифрами, * и #, например *100#.";

}  // namespace

SaveDecision DecideSave(const SaveForm& form) {
    SaveDecision decision;
    const bool polling = form.intervalMinutes > 0;
    if (polling && form.code.empty()) {
        UssdFailureDetail detail;
        detail.operatorName = form.operatorName;
        detail.operatorCode = form.operatorCode;
        decision.refusal =
            std::string(kNotSaved) + ". " + UssdFailureWindowText(UssdFailure::NoCode, detail);
        return decision;
    }
    if (!form.code.empty() && !IsUssdCode(form.code)) {
        decision.refusal = std::string(kNotSaved) + ": код " + kCodeRule;
        return decision;
    }
    // Nothing is stored without a source for the balance: a log, or the modem, whose lines
    // go to a log of our own when none was chosen.
    if (!form.logChosen) {
        if (!polling) {
            decision.refusal = kNoSource;
            return decision;
        }
        decision.makeDefaultLog = true;
    }
    // The path shown was read or chosen; a budget neither read nor set stays as stored.
    decision.plan.logPath = true;
    decision.plan.rubDay = form.rubDay.Known() || form.rubDay.Given();
    // The box is stored only once the user has chosen: until then the service follows the
    // screen reader, and a save of the other settings must not pin it.
    decision.plan.mirror = form.mirror.Given();
    decision.plan.autoStart = true;
    // The modem's settings, when read or changed; they then decide the poller too.
    decision.plan.ussd = form.ussd.Known() || form.ussd.Given();
    return decision;
}

PollerAfterSave DecidePoller(std::int32_t intervalMinutes, std::int32_t storedIntervalMinutes,
                             const FieldState& ussd) {
    if (intervalMinutes > 0) return PollerAfterSave::Start;
    if (storedIntervalMinutes > 0 || ussd.Given()) return PollerAfterSave::End;
    return PollerAfterSave::Leave;
}

std::vector<std::string> UssdArguments(const UssdChoice& choice) {
    std::vector<std::string> arguments;
    if (!choice.code.empty()) arguments.insert(arguments.end(), {"--code", choice.code});
    if (!choice.modemPath.empty() && !choice.firstModem) {
        arguments.insert(arguments.end(), {"--modem", choice.modemPath});
    }
    if (!choice.pattern.empty()) arguments.insert(arguments.end(), {"--pattern", choice.pattern});
    return arguments;
}

std::vector<std::string> CheckArguments(const UssdChoice& choice) {
    std::vector<std::string> arguments{"--check"};
    const std::vector<std::string> chosen = UssdArguments(choice);
    arguments.insert(arguments.end(), chosen.begin(), chosen.end());
    return arguments;
}

std::vector<std::string> ReadAgainArguments(const std::string& reply, const std::string& pattern) {
    std::vector<std::string> arguments{"--check", "--reply", reply};
    if (!pattern.empty()) arguments.insert(arguments.end(), {"--pattern", pattern});
    return arguments;
}

std::vector<std::string> AutostartArguments(PollerAfterSave poller, const UssdChoice& choice,
                                            std::int32_t intervalMinutes) {
    if (poller != PollerAfterSave::Start) return {"--remove-autostart"};
    std::vector<std::string> arguments{"--install-autostart"};
    const std::vector<std::string> every = EveryArguments(choice, intervalMinutes);
    arguments.insert(arguments.end(), every.begin(), every.end());
    return arguments;
}

std::vector<std::string> EveryArguments(const UssdChoice& choice, std::int32_t intervalMinutes) {
    std::vector<std::string> arguments = UssdArguments(choice);
    arguments.insert(arguments.end(), {"--every", UssdEveryText(intervalMinutes)});
    return arguments;
}

std::optional<std::string> CheckRefusal(const std::string& code) {
    if (code.empty() || IsUssdCode(code)) return std::nullopt;
    return std::string("Код ") + kCodeRule;
}

CheckView ViewCheck(UssdCheck check, const std::string& operatorName, Separators separators) {
    CheckView view;
    if (check.failure) {
        if (check.detail.operatorName.empty()) check.detail.operatorName = operatorName;
        view.text = UssdFailureWindowText(*check.failure, check.detail);
        return view;
    }
    if (!check.reply) {
        view.text = UssdFailureWindowText(UssdFailure::Other, check.detail);
        return view;
    }
    view.text = "Ответ оператора: " + *check.reply + '\n';
    if (check.amount) {
        // The tool gives the amount as the log's line has it, with a point.
        std::string amount = *check.amount;
        for (char& c : amount) {
            if (c == '.') c = separators.decimal;
        }
        view.text += "Баланс: " + amount + " руб";
        if (check.date) view.text += ", оплачено до " + *check.date;
    } else {
        view.text += "Сумма в ответе не найдена: укажите шаблон, в котором сумма стоит в скобках.";
        view.askPattern = true;
    }
    view.reply = std::move(check.reply);
    return view;
}

LookupView ViewLookup(UssdCheck found, const std::string& operatorName) {
    LookupView view;
    view.code = std::move(found.code);
    if (!view.code && found.failure == UssdFailure::NoCode) {
        found.detail.operatorName = operatorName;
        view.line = UssdFailureWindowText(UssdFailure::NoCode, found.detail);
    }
    return view;
}

}  // namespace ledgerix
