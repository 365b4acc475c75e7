#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/service_state.h"
#include "core/ussd_check.h"

namespace ledgerix {

// The settings window's rules, without the window: what the window holds of each setting,
// what a Save stores or refuses and why, what becomes of the poller after it, and the texts
// of a USSD check. The window reads its controls into these and shows what they give.

// What the window holds of one setting. Pending until the hive has been read for it (or
// found without it); given once the user set it, which may come before the hive could be
// read: the read then fills nothing.
class FieldState {
  public:
    bool Known() const { return is_ == Is::Known || is_ == Is::Given; }
    bool Given() const { return is_ == Is::Given || is_ == Is::GivenUnread; }
    // The hive has answered for it: the field shows what was read unless it is the user's.
    bool FillsOnRead() const { return is_ == Is::Pending; }
    void Read() { is_ = Given() ? Is::Given : Is::Known; }
    void Give() { is_ = Known() ? Is::Given : Is::GivenUnread; }

  private:
    enum class Is : std::uint8_t { Pending, Known, Given, GivenUnread };
    Is is_ = Is::Pending;
};

// The intervals the window offers for the poller, with the labels it shows them by.
struct UssdIntervalChoice {
    std::int32_t minutes;  // 0: the poller off
    const char* label;
};
inline constexpr UssdIntervalChoice kUssdIntervalChoices[] = {
    {0, "выключено"}, {10, "10 мин"}, {30, "30 мин"}, {60, "1 ч"}, {180, "3 ч"},
};

// What the window shows when Save is pressed.
struct SaveForm {
    bool logChosen = false;  // the path box holds a path
    std::string code;        // the USSD code as typed, without blanks around it (UTF-8)
    std::int32_t intervalMinutes = 0;
    std::string operatorName;  // of the modem chosen, for the line that asks for a code
    std::string operatorCode;
    FieldState rubDay;
    FieldState mirror;
    FieldState ussd;  // the modem's settings: code, pattern and interval together
};

// What a save has still to store; each part is done with once stored.
struct SavePlan {
    bool logPath = false;
    bool rubDay = false;
    bool mirror = false;
    bool ussd = false;
    bool autoStart = false;
};

struct SaveDecision {
    // The status line's text when the save stores nothing; none when it goes ahead.
    std::optional<std::string> refusal;
    // No log was chosen but the modem is polled: its lines go to a log of our own, made
    // before anything is stored (kNoDefaultLog when it cannot be).
    bool makeDefaultLog = false;
    SavePlan plan;
};
SaveDecision DecideSave(const SaveForm& form);

inline constexpr const char* kNoDefaultLog =
    "Настройки не сохранены: не удалось создать журнал для баланса из модема.";

// What becomes of the poller once the modem's settings are stored: with an interval its
// shortcut is written and it starts; without one its shortcut goes and it ends, when one may
// run (an interval was stored before, or the user changed the modem's settings now).
enum class PollerAfterSave { Leave, Start, End };
PollerAfterSave DecidePoller(std::int32_t intervalMinutes, std::int32_t storedIntervalMinutes,
                             const FieldState& ussd);

// The modem's settings as the window passes them to ledgerix-ussd: --code when one is typed,
// --modem when another than the first is chosen (the first is the tool's own choice),
// --pattern when one is typed. Never --timeout: the window waits as long as the tool does.
struct UssdChoice {
    std::string code;  // without blanks around it
    std::string modemPath;
    bool firstModem = true;
    std::string pattern;  // as typed
};
std::vector<std::string> UssdArguments(const UssdChoice& choice);
// "Проверить баланс"; the last reply read again with the pattern typed, nothing asked.
std::vector<std::string> CheckArguments(const UssdChoice& choice);
std::vector<std::string> ReadAgainArguments(const std::string& reply, const std::string& pattern);
// The poller's shortcut written (with the interval) or removed with the poller that runs.
std::vector<std::string> AutostartArguments(PollerAfterSave poller, const UssdChoice& choice,
                                            std::int32_t intervalMinutes);
// The poller itself.
std::vector<std::string> EveryArguments(const UssdChoice& choice, std::int32_t intervalMinutes);

// Why "Проверить баланс" does not ask: a code typed that cannot be sent. None when it asks.
std::optional<std::string> CheckRefusal(const std::string& code);

// What the window shows of `ledgerix-ussd --check`: the reply with the amount (its decimal
// point as the separator captured at start) and the payment date, or the failure's line.
// `operatorName` is the chosen modem's, for a failure that does not name one.
struct CheckView {
    std::string text;
    std::optional<std::string> reply;  // the operator's reply, read again with a pattern
    bool askPattern = false;           // no amount found: the field for the pattern is shown
};
CheckView ViewCheck(UssdCheck check, const std::string& operatorName, Separators separators);

// What the window shows of `ledgerix-ussd --lookup`: the code found, and the line that says
// the operator's code is unknown. `operatorName` is the modem's.
struct LookupView {
    std::optional<std::string> code;
    std::optional<std::string> line;
};
LookupView ViewLookup(UssdCheck found, const std::string& operatorName);

}  // namespace ledgerix
