// The settings window's rules without the window: what a Save stores or refuses, what
// becomes of the poller, and what the window shows of ledgerix-ussd's answers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/settings_form.h"
#include "core/ussd_check.h"
#include "core/ussd_failure.h"
#include "core/ussd_settings.h"

namespace ledgerix {
namespace {

// A default state: the hive has not been read and the user has set nothing.
FieldState Pending() {
    return {};
}
FieldState Known() {
    FieldState state;
    state.Read();
    return state;
}
FieldState GivenBeforeRead() {
    FieldState state;
    state.Give();
    return state;
}
// Known here is the helper above, not the member of the same name. Give adds to what Read recorded
// and does not undo it.
FieldState GivenAfterRead() {
    FieldState state = Known();
    state.Give();
    return state;
}

// A field is filled by a read only while it is neither read nor set. Read itself turns FillsOnRead
// to false, so whoever fills a field has to ask before recording the read.
TEST(SettingsField, AFieldTheUserSetIsNeverFilledFromTheHiveWheneverTheReadComes) {
    struct Case {
        const char* name;
        FieldState state;
        bool known, given, fillsOnRead;
    };
    const Case cases[] = {
        {"pending", Pending(), false, false, true},
        {"read", Known(), true, false, false},
        {"set while the hive was busy", GivenBeforeRead(), false, true, false},
        {"set after it was read", GivenAfterRead(), true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.state.Known(), c.known);
        EXPECT_EQ(c.state.Given(), c.given);
        EXPECT_EQ(c.state.FillsOnRead(), c.fillsOnRead);
    }
    // The read that comes late keeps what the user set.
    FieldState late = GivenBeforeRead();
    // Known and Given are independent: a late read sets the first and leaves the second, so the
    // user's value stays and can still be stored.
    late.Read();
    EXPECT_TRUE(late.Known());
    EXPECT_TRUE(late.Given());
    EXPECT_FALSE(late.FillsOnRead());
}

// A chosen log is enough of a source for a save, so a form built from this one is not refused for
// lack of a source and the rule under test decides.
SaveForm WithLog() {
    SaveForm form;
    form.logChosen = true;
    return form;
}

// A refusal comes with an empty plan and no default log, so a caller that acts on the plan alone
// would still change nothing.
TEST(SettingsSave, ARefusedSaveSaysWhyAndStoresNothing) {
    const std::string noSource =
        "Настройки не сохранены: выберите файл журнала кнопкой «Найти ...» или включите опрос "
        "модема в разделе «Баланс из модема».";
    const std::string badCode =
        "Настройки не сохранены: код USSD набирается цифрами, * и #, например *100#.";
    struct Case {
        const char* name;
        SaveForm form;
        std::string refusal;
    };
    // The log is there, so what is missing is the code: an interval asks for polling, and the
    // operator's name and number go into the message.
    SaveForm polledWithoutCode = WithLog();
    polledWithoutCode.intervalMinutes = 10;
    polledWithoutCode.operatorName = "Tele2";
    polledWithoutCode.operatorCode = "25020";
    // The interval stays at its default here. A code that cannot be sent is refused even when
    // nothing would be polled with it.
    SaveForm badlyTyped = WithLog();
    badlyTyped.code = "*100#\t";
    SaveForm notAscii = WithLog();
    notAscii.code = "*100#ф";
    notAscii.intervalMinutes = 10;
    // One character over the limit: 160 is the longest code accepted, as the UssdCode table at the
    // end shows.
    SaveForm tooLong = WithLog();
    tooLong.code = std::string(161, '1');
    const Case cases[] = {
        // Nothing stored and nothing chosen: no log and no modem.
        {"no log and the poller off", SaveForm{}, noSource},
        {"polled without a code", polledWithoutCode,
         "Настройки не сохранены. Код запроса баланса для оператора «Tele2» (25020) "
         "неизвестен: введите его в поле «Код USSD»."},
        {"a control character in the code", badlyTyped, badCode},
        {"a letter beyond ASCII in the code", notAscii, badCode},
        {"a code longer than a request", tooLong, badCode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SaveDecision decision = DecideSave(c.form);
        // A save that was let through has no refusal to compare, so this also fails when
        // DecideSave accepts the form.
        EXPECT_EQ(decision.refusal, c.refusal);
        EXPECT_FALSE(decision.makeDefaultLog);
        EXPECT_FALSE(decision.plan.logPath || decision.plan.rubDay || decision.plan.mirror ||
                     decision.plan.ussd || decision.plan.autoStart);
    }
}

// The budget and the modem's settings are stored once they are read or set; the mirror box needs
// the user's own choice, and a read alone is not enough. A field that is neither is left out of
// the plan, so the window's default never replaces a value that it could not read.
TEST(SettingsSave, ASettingIsStoredOnlyWhenReadOrSetSoThatABusyHiveLosesNothing) {
    struct Case {
        const char* name;
        FieldState rubDay, mirror, ussd;
        bool storesRubDay, storesMirror, storesUssd;
    };
    const Case cases[] = {
        {"nothing read", Pending(), Pending(), Pending(), false, false, false},
        {"all read", Known(), Known(), Known(), true, false, true},
        // The box follows the screen reader until the user chooses: a save must not pin it.
        {"the box chosen", Known(), GivenAfterRead(), Known(), true, true, true},
        {"set while the hive was busy", GivenBeforeRead(), GivenBeforeRead(), GivenBeforeRead(),
         true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveForm form = WithLog();
        form.rubDay = c.rubDay;
        form.mirror = c.mirror;
        form.ussd = c.ussd;
        const SaveDecision decision = DecideSave(form);
        // The message is streamed only when the assertion fails, which is when there is a refusal
        // to dereference.
        ASSERT_FALSE(decision.refusal) << *decision.refusal;
        EXPECT_FALSE(decision.makeDefaultLog);
        // The log and the automatic start do not depend on what was read: with a log chosen they
        // are in the plan even when all three fields are still pending.
        EXPECT_TRUE(decision.plan.logPath);
        EXPECT_TRUE(decision.plan.autoStart);
        EXPECT_EQ(decision.plan.rubDay, c.storesRubDay);
        EXPECT_EQ(decision.plan.mirror, c.storesMirror);
        EXPECT_EQ(decision.plan.ussd, c.storesUssd);
    }
}

// Differs from the refused form without a log in having an interval and a code. The poller is then
// the source, and the save goes on with a default log.
TEST(SettingsSave, APolledModemWithoutALogGetsALogOfOurOwn) {
    SaveForm form;
    form.code = "*100#";
    form.intervalMinutes = 10;
    form.ussd = GivenAfterRead();
    const SaveDecision decision = DecideSave(form);
    EXPECT_FALSE(decision.refusal);
    EXPECT_TRUE(decision.makeDefaultLog);
    // The default log's path has to be stored as well, so both flags are set together.
    EXPECT_TRUE(decision.plan.logPath);
    EXPECT_TRUE(decision.plan.ussd);
}

// An interval above 0 starts the poller. At 0 it is ended if the stored interval was not 0 or if
// the user set any of the modem's fields, and otherwise left as it is: 0 over a stored 60 ends it,
// 0 over 0 with nothing set does not touch it.
TEST(SettingsSave, ThePollerStartsWithAnIntervalAndEndsWithoutOneOnlyWhereOneMayRun) {
    struct Case {
        const char* name;
        // Both in minutes, 0 meaning off; stored is what the hive held before this save.
        std::int32_t interval, stored;
        FieldState ussd;
        PollerAfterSave poller;
    };
    const Case cases[] = {
        {"an interval chosen", 10, 0, GivenAfterRead(), PollerAfterSave::Start},
        {"an interval kept", 30, 30, Known(), PollerAfterSave::Start},
        {"turned off", 0, 10, GivenAfterRead(), PollerAfterSave::End},
        {"stored on, shown off", 0, 60, Known(), PollerAfterSave::End},
        // The pattern typed, say: a poller may run from before, whatever the hive said.
        {"changed while off", 0, 0, GivenAfterRead(), PollerAfterSave::End},
        {"never on", 0, 0, Known(), PollerAfterSave::Leave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecidePoller(c.interval, c.stored, c.ussd), c.poller);
    }
}

using Arguments = std::vector<std::string>;

TEST(SettingsTool, TheToolIsGivenWhatWasChosenAndNeverATimeoutOfTheWindowsOwn) {
    // firstModem keeps its default here. The path is set on purpose: it must not show up in the
    // arguments, since the first modem is left to the tool.
    UssdChoice first;
    first.code = "*100#";
    first.modemPath = "/org/freedesktop/ModemManager1/Modem/0";
    UssdChoice second = first;
    // Sending --modem takes both a path and firstModem off. The form below with firstModem off but
    // no path gets no --modem either.
    second.modemPath = "/org/freedesktop/ModemManager1/Modem/3";
    second.firstModem = false;
    // The doubled backslash is C++ escaping; the tool receives one. The pattern is a single
    // argument, spaces included, with no quoting added.
    second.pattern = "и ([\\d,]+) р";
    UssdChoice none;  // the operator's code, no modem listed
    none.firstModem = false;
    struct Case {
        const char* name;
        Arguments arguments, expected;
    };
    const Case cases[] = {
        // The first modem is the tool's own choice, and the check waits as the tool does.
        {"check, the first modem", CheckArguments(first), {"--check", "--code", "*100#"}},
        {"check, another modem and a pattern",
         CheckArguments(second),
         {"--check", "--code", "*100#", "--modem", "/org/freedesktop/ModemManager1/Modem/3",
          "--pattern", "и ([\\d,]+) р"}},
        {"check, nothing chosen", CheckArguments(none), {"--check"}},
        // Read again: nothing is asked of the modem.
        {"read again",
         ReadAgainArguments("Баланс,50 руб", ",(\\d+) "),
         {"--check", "--reply", "Баланс,50 руб", "--pattern", ",(\\d+) "}},
        {"read again without a pattern",
         ReadAgainArguments("Баланс,50 руб", ""),
         {"--check", "--reply", "Баланс,50 руб"}},
        {"the shortcut written",
         AutostartArguments(PollerAfterSave::Start, first, 10),
         {"--install-autostart", "--code", "*100#", "--every", "10m"}},
        {"the shortcut removed",
         AutostartArguments(PollerAfterSave::End, first, 0),
         {"--remove-autostart"}},
        {"the poller",
         EveryArguments(second, 180),
         {"--code", "*100#", "--modem", "/org/freedesktop/ModemManager1/Modem/3", "--pattern",
          "и ([\\d,]+) р", "--every", "180m"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of the arguments is compared too. Intervals are passed in minutes whatever
        // their size, so 180 gives "180m", and removing the shortcut takes neither the code nor
        // the interval.
        EXPECT_EQ(c.arguments, c.expected);
    }
}

// CheckRefusal returns no value when the code may be used and the message to show when it may not.
TEST(SettingsCheck, ACodeThatCannotBeSentIsRefusedBeforeAsking) {
    // Empty is let through here although IsUssdCode refuses it: no code typed means that --code is
    // left out of the request.
    EXPECT_EQ(CheckRefusal(""), std::nullopt);  // the operator's own code
    EXPECT_EQ(CheckRefusal("*100#"), std::nullopt);
    // The whole text is judged. A good code at its beginning does not make up for the line break
    // and what follows it.
    EXPECT_EQ(CheckRefusal("*100#\n#evil"),
              std::string("Код USSD набирается цифрами, * и #, например *100#."));
    EXPECT_EQ(CheckRefusal("*100#ф"),
              std::string("Код USSD набирается цифрами, * и #, например *100#."));
}

// Builds a successful check. The amount is given with a point, as the tool reports it, whatever
// separator the reply itself uses.
UssdCheck Replied(const char* reply, std::optional<std::string> amount = std::nullopt,
                  std::optional<std::string> date = std::nullopt) {
    UssdCheck check;
    check.code = "*100#";
    check.reply = reply;
    check.amount = std::move(amount);
    check.date = std::move(date);
    return check;
}

TEST(SettingsCheck, TheReplyIsShownWithTheAmountInTheSeparatorCapturedAtStart) {
    // decimal is the separator to show. It changes the amount's line only: with ',' the amount
    // "87.50" is shown as 87,50 and with '.' as 87.50, while the operator's reply is repeated
    // unchanged.
    struct Case {
        const char* name;
        UssdCheck check;
        char decimal;
        std::string text;
        bool askPattern;
    };
    const Case cases[] = {
        {"an amount and a date, Russian locale",
         Replied("Баланс: 87,50 руб, оплачено до 20.12.2026", "87.50", "20.12.2026"), ',',
         "Ответ оператора: Баланс: 87,50 руб, оплачено до 20.12.2026\nБаланс: 87,50 руб, "
         "оплачено до 20.12.2026",
         false},
        // A locale whose decimal separator is the point shows the point, as the notification
        // does: the amount is not turned into a Russian one behind the user's back.
        {"a locale with a point", Replied("Баланс: 87,50 руб", "87.50"), '.',
         "Ответ оператора: Баланс: 87,50 руб\nБаланс: 87.50 руб", false},
        {"a whole amount", Replied("Баланс,50 руб", "50"), ',',
         "Ответ оператора: Баланс,50 руб\nБаланс: 50 руб", false},
        // ",50" could be 0.50 as well as 50: no amount, and the field for the pattern.
        {"no amount found", Replied("Баланс,50 руб"), ',',
         "Ответ оператора: Баланс,50 руб\nСумма в ответе не найдена: укажите шаблон, в котором "
         "сумма стоит в скобках.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As the window reads it: what the tool printed.
        const CheckView view = ViewCheck(ParseUssdCheck(FormatUssdCheck(c.check)), "MTS",
                                         Separators{c.decimal, c.decimal == ',' ? ' ' : ','});
        // The reply and the outcome are two lines of one text, the balance or the advice about a
        // pattern coming second.
        EXPECT_EQ(view.text, c.text);
        EXPECT_EQ(view.askPattern, c.askPattern);
        // The view hands the reply back unaltered, so that it can be read again with another
        // pattern without a new request to the modem.
        EXPECT_EQ(view.reply, c.check.reply);
    }
}

// Each check goes through the tool's printed form and back, so a detail lost in printing or
// parsing shows up as a wrong line.
TEST(SettingsCheck, EachFailureShowsItsLine) {
    struct Case {
        const char* name;
        UssdFailure failure;
        UssdFailureDetail detail;  // as the tool prints it
        std::string line;
    };
    UssdFailureDetail sent;
    sent.code = "*100#";
    UssdFailureDetail waited = sent;
    // Held in milliseconds and shown in seconds: 30'000 becomes "30 с" in the expected line.
    waited.timeoutMs = 30'000;  // the tool's own wait: the window gives none
    // The operator's number without a name, as for a code that is not known. The name in the
    // expected line then comes from the argument given to ViewCheck.
    UssdFailureDetail unknown;
    unknown.operatorCode = "25020";
    UssdFailureDetail named = unknown;
    named.operatorName = "Tele2";
    const Case cases[] = {
        {"no ModemManager",
         UssdFailure::NoModemManager,
         {},
         "ModemManager не запущен: без него модем недоступен."},
        {"no modem",
         UssdFailure::NoModem,
         {},
         "Модем не найден. Модем, который работает только как сетевая карта (HiLink), "
         "ModemManager не видит, и USSD-запросы он не принимает."},
        {"outside the active session",
         UssdFailure::NotAllowed,
         {},
         "ModemManager не разрешает USSD-запросы вне активного сеанса: запрос возможен только "
         "из сеанса, открытого на экране этого компьютера."},
        {"no USSD, or LTE only",
         UssdFailure::Unsupported,
         {},
         "Модем не поддерживает USSD-запросы, или они недоступны при подключении только к LTE."},
        {"the network's error", UssdFailure::NetworkError, sent,
         "Сеть отклонила запрос *100#. Проверьте код и попробуйте позже."},
        // The tool names no operator: the window names the chosen modem's.
        {"no code for the operator", UssdFailure::NoCode, unknown,
         "Код запроса баланса для оператора «Tele2» (25020) неизвестен: введите его в поле «Код "
         "USSD»."},
        {"no code, the operator named", UssdFailure::NoCode, named,
         "Код запроса баланса для оператора «Tele2» (25020) неизвестен: введите его в поле «Код "
         "USSD»."},
        {"no reply in time", UssdFailure::NoReply, waited, "Нет ответа на запрос *100# за 30 с."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UssdCheck check;
        check.failure = c.failure;
        check.detail = c.detail;
        // Where nothing was sent, as with NoCode, the check's own code stays empty.
        if (!c.detail.code.empty()) check.code = c.detail.code;  // the request sent
        const CheckView view =
            ViewCheck(ParseUssdCheck(FormatUssdCheck(check)), "Tele2", Separators{',', ' '});
        EXPECT_EQ(view.text, c.line);
        EXPECT_FALSE(view.askPattern);
        // A failure has no reply, so there is nothing to read again and no pattern to ask for.
        EXPECT_FALSE(view.reply);
    }
    // Nothing at all (the tool ended without a word).
    EXPECT_EQ(ViewCheck(UssdCheck{}, "", Separators{}).text, "Баланс не получен.");
}

TEST(SettingsLookup, AnOperatorWithNoKnownCodeLeavesTheFieldEmptyAndSaysWhereTheCodeGoes) {
    UssdCheck unknown;
    unknown.failure = UssdFailure::NoCode;
    unknown.detail.operatorCode = "25020";
    // The failure carries only the operator's number; the name in the message is the one passed in
    // here.
    const LookupView none = ViewLookup(ParseUssdCheck(FormatUssdCheck(unknown)), "Tele2");
    // No value, as distinct from an empty string, says that there is no code to put into the
    // field.
    EXPECT_EQ(none.code, std::nullopt);
    EXPECT_EQ(none.line, std::string("Код запроса баланса для оператора «Tele2» (25020) "
                                     "неизвестен: введите его в поле «Код USSD»."));

    // With no failure and no reply, the code alone is enough for a successful lookup.
    UssdCheck found;
    found.code = "*100#";
    const LookupView known = ViewLookup(ParseUssdCheck(FormatUssdCheck(found)), "MTS");
    EXPECT_EQ(known.code, std::string("*100#"));
    // A code that was found needs no explanation, so code and line do not come together.
    EXPECT_EQ(known.line, std::nullopt);
}

// A code is sendable at 1 to 160 characters, each a digit, * or #. A tab in front, a line break or
// DEL (0x7f) inside and a letter after it each spoil the whole code; nothing is trimmed.
TEST(UssdCode, OneRuleForTheWindowTheHiveAndTheTool) {
    struct Case {
        std::string code;
        bool sendable;
    };
    const Case cases[] = {
        {"*100#", true},      {"#102#", true},
        {"*100*1#", true},    {std::string(160, '1'), true},
        {"", false},          {std::string(161, '1'), false},
        {"*100#\n#x", false}, {"*100#\x7f", false},
        {"*100#ф", false},    {"\t*100#", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(IsUssdCode(c.code), c.sendable);
        // Widens byte by byte, which is right for ASCII alone. The letter ф is two bytes in UTF-8
        // and would become two unrelated characters, so that row skips the wide check.
        const std::u16string wide(c.code.begin(), c.code.end());
        if (c.code.find("ф") == std::string::npos) {
            EXPECT_EQ(IsUssdCode(wide), c.sendable);
        }
    }
    // The case skipped in the loop, written as a real UTF-16 literal so that the wide overload
    // meets the letter itself.
    EXPECT_FALSE(IsUssdCode(u"*100#ф"));
}

}  // namespace
}  // namespace ledgerix
