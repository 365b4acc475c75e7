// The real settings window on a virtual X server (Xvfb), in this process, against a
// ModemManager stand-in on a private bus and the real ledgerix-ussd beside the real ledgerix,
// end to end: the modems listed as they come and go, the code looked up, "Проверить баланс"
// and Save with an interval (the hive, the shortcut, the poller). What the window makes of
// each answer is core/settings_form's, tested in tests/setup/settings_form_test.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "child_process.h"
#include "modem_stand_in.h"
#include "modem_window_env.h"
#include "platform/fakes/fake_platform.h"
#include "registry/hive.h"
#include "registry/service_lock.h"
#include "scratch.h"
#include "settings_controls.h"
#include "ui/application.h"
#include "ui/settings_window.h"

namespace ledgerix {
namespace {

namespace fs = std::filesystem;
using registry::ValueType;
using testing::kSettingsKey;
using testing::kShellFoldersKey;
using testing::Scratch;

constexpr int kPatienceMs = 60'000;  // a deadline against hangs, never a measure

// Ending the process, as the test sees it: the hook throws this instead.
struct ProcessEnded {
    int status;
};

class ModemWindow : public ::testing::Test {
  protected:
    ModemWindow() {
        platform_.files.executablePath = LEDGERIX_BINARY;
        platform_.locale.decimal = ',';  // a Russian locale
        platform_.locale.thousand = ' ';
        application_.SetEndProcessHook([](int status) { throw ProcessEnded{status}; });
        setenv("XDG_STATE_HOME", (scratch_.Root() + "/state").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (scratch_.Root() + "/config").c_str(), 1);
    }
    ~ModemWindow() override {
        // What Save started ends with the test.
        for (const std::string& file :
             {scratch_.HiveFile() + "-ussd-every.pid", scratch_.HiveFile() + "-service.lock"}) {
            const std::string text = testing::ReadFile(file).value_or("");
            int pid = 0;
            std::from_chars(text.data(), text.data() + text.size(), pid);
            if (pid > 0 && pid != ::getpid()) ::kill(pid, SIGTERM);
        }
        unsetenv("XDG_STATE_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }

    std::unique_ptr<SettingsWindow> Open() {
        auto form = std::make_unique<SettingsWindow>(application_, registry::HivePath());
        form->Fill();
        form->show();
        return form;
    }
    static bool WaitFor(const std::function<bool()>& done) {
        return QTest::qWaitFor(done, kPatienceMs);
    }
    // Waits until the window ends the process, from a handler on the event loop; the status.
    static std::optional<int> WaitForTheEnd() {
        try {
            static_cast<void>(QTest::qWaitFor([] { return false; }, kPatienceMs));
        } catch (const ProcessEnded& ended) {
            return ended.status;
        }
        return std::nullopt;
    }
    static QStringList Modems(const SettingsWindow& form) {
        QStringList names;
        for (int i = 0; i < controls::ModemCombo(form)->count(); ++i)
            names << controls::ModemCombo(form)->itemText(i);
        return names;
    }
    // Presses "Проверить баланс" and waits for what it shows.
    static QString Check(SettingsWindow& form) {
        QTest::mouseClick(controls::CheckButton(form), Qt::LeftButton);
        EXPECT_FALSE(controls::CheckButton(form)->isEnabled());  // one request at a time
        EXPECT_TRUE(WaitFor([&] { return controls::CheckButton(form)->isEnabled(); }));
        return controls::CheckResultLabel(form)->text();
    }

    testing::ModemStandIn& standIn_ = ModemStandInForTheWindow();
    Scratch scratch_;
    fakes::FakePlatform platform_;
    static inline char name_[] = "ledgerix_modem_window_tests";
    static inline char* argv_[] = {name_, nullptr};
    static inline int argc_ = 1;
    // Declared last because it is given argv_ and the services of platform_, which have to be
    // constructed before it and destroyed after it.
    Application application_{argc_, argv_, platform_.services};
};

// From the first modem to the poller and back: the list follows the modems plugged in and
// out, each one's code is looked up for its operator, the check shows the reply and asks for
// a pattern when it found no amount, Save stores, writes the shortcut and starts a poller, and
// the window opened again with the interval off removes the shortcut and ends the poller.
TEST_F(ModemWindow, TheListFollowsTheModemsTheCheckShowsTheReplyAndSaveStartsAPoller) {
    ASSERT_TRUE(standIn_.Serve(R"({"manufacturer": "Huawei", "model": "E3372",
                                    "operator": "25001", "operator_name": "MTS"})"));
    const std::string startUp = scratch_.MakeFolder("StartUp");
    scratch_.SetText(kShellFoldersKey, "StartUp", std::u16string(startUp.begin(), startUp.end()));
    // A service runs already (this process holds its lock): the one Save starts ends at once
    // and leaves the log to be read here.
    ASSERT_EQ(registry::ServiceLock::Take(scratch_.HiveFile()),
              registry::ServiceLock::Outcome::Held);

    const auto form = Open();
    ASSERT_TRUE(WaitFor([&] {
        return controls::CodeEdit(*form)->text() == QStringLiteral("*100#");
    })) << Modems(*form).join(u'|').toStdString();
    EXPECT_EQ(Modems(*form), QStringList{QString::fromUtf8("Huawei E3372 — MTS")});

    ASSERT_TRUE(standIn_.Plug(R"({"index": 1, "manufacturer": "ZTE", "model": "MF833",
                                  "operator": "25020", "operator_name": "Tele2"})"));
    ASSERT_TRUE(WaitFor([&] { return controls::ModemCombo(*form)->count() == 2; }));
    EXPECT_EQ(Modems(*form), (QStringList{QString::fromUtf8("Huawei E3372 — MTS"),
                                          QString::fromUtf8("ZTE MF833 — Tele2")}));

    // The one left is Tele2's, whose code is not known: the field empties and says so.
    ASSERT_TRUE(standIn_.Unplug(0));
    ASSERT_TRUE(WaitFor([&] { return controls::ModemCombo(*form)->count() == 1; }));
    EXPECT_EQ(Modems(*form), QStringList{QString::fromUtf8("ZTE MF833 — Tele2")});
    ASSERT_TRUE(WaitFor([&] { return controls::CodeEdit(*form)->text().isEmpty(); }));
    ASSERT_TRUE(WaitFor([&] { return !controls::CheckResultLabel(*form)->text().isEmpty(); }));
    EXPECT_EQ(controls::CheckResultLabel(*form)->text(),
              QString::fromUtf8("Код запроса баланса для оператора «Tele2» (25020) неизвестен: "
                                "введите его в поле «Код USSD»."));

    ASSERT_TRUE(standIn_.Unplug(1));
    ASSERT_TRUE(WaitFor([&] { return !controls::ModemCombo(*form)->isEnabled(); }));
    EXPECT_EQ(Modems(*form), QStringList{QString::fromUtf8("нет модема")});

    ASSERT_TRUE(standIn_.Plug(R"({"manufacturer": "Huawei", "model": "E3372",
                                  "operator": "25001", "operator_name": "MTS",
                                  "replies": ["Баланс: 87,50 руб, оплачено до 20.12.2026",
                                              "Баланс,50 руб", "Баланс: 87,50 руб"]})"));
    ASSERT_TRUE(
        WaitFor([&] { return controls::CodeEdit(*form)->text() == QStringLiteral("*100#"); }));
    EXPECT_EQ(Check(*form), QString::fromUtf8("Ответ оператора: Баланс: 87,50 руб, оплачено до "
                                              "20.12.2026\nБаланс: 87,50 руб, оплачено до "
                                              "20.12.2026"));
    EXPECT_FALSE(controls::PatternEdit(*form)->isVisible());

    // ",50" could be 0.50 as well as 50: no amount, and the field for the pattern.
    EXPECT_EQ(Check(*form),
              QString::fromUtf8("Ответ оператора: Баланс,50 руб\nСумма в ответе не найдена: "
                                "укажите шаблон, в котором сумма стоит в скобках."));
    EXPECT_TRUE(controls::PatternEdit(*form)->isVisible());
    const std::string asked = standIn_.Calls();
    QTest::keyClicks(controls::PatternEdit(*form), QStringLiteral(",(\\d+) "));
    ASSERT_TRUE(WaitFor([&] {
        return controls::CheckResultLabel(*form)->text().endsWith(
            QString::fromUtf8("Баланс: 50 руб"));
    })) << controls::CheckResultLabel(*form)->text().toStdString();
    EXPECT_EQ(standIn_.Calls(), asked);  // read again, not asked again
    // The pattern was for that reply alone.
    controls::PatternEdit(*form)->clear();

    controls::IntervalCombo(*form)->setCurrentIndex(controls::IntervalCombo(*form)->findData(10));
    // The hive is stored at once; the shortcut and the poller follow on the event loop.
    QTest::mouseClick(controls::SaveButton(*form), Qt::LeftButton);
    EXPECT_EQ(WaitForTheEnd(), 0) << controls::StatusLabel(*form)->text().toStdString();

    const std::string log = scratch_.Root() + "/state/ledgerix/dialer.log";
    EXPECT_EQ(scratch_.Value(kSettingsKey, "logpath"),
              (registry::Value{ValueType::Sz,
                               registry::EncodeSz(std::u16string(log.begin(), log.end()))}));
    EXPECT_EQ(scratch_.Value(kSettingsKey, "ussdcode"),
              (registry::Value{ValueType::Sz, registry::EncodeSz(u"*100#")}));
    EXPECT_EQ(scratch_.Value(kSettingsKey, "ussdinterval"),
              (registry::Value{ValueType::Dword, registry::EncodeDword(10)}));
    struct stat info {};
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const fs::path dryRun = scratch_.Root() + "/startup.out";
    EXPECT_EQ(testing::RunToEnd({STARTUP_BINARY, "--dry-run"}, dryRun), 0);
    const std::string planned = testing::ReadFile(dryRun);
    EXPECT_NE(planned.find("ledgerixussd.lnk"), std::string::npos) << planned;
    EXPECT_NE(planned.find("--code *100# --every 10m"), std::string::npos) << planned;

    // The poller asks at once and appends the balance.
    ASSERT_TRUE(WaitFor([&] {
        return testing::ReadFile(fs::path(log)).find(" ussd 87.50") != std::string::npos;
    })) << testing::ReadFile(fs::path(log));
    const std::string pidFile = scratch_.HiveFile() + "-ussd-every.pid";
    const std::string pidText = testing::ReadFile(fs::path(pidFile));
    int poller = 0;
    std::from_chars(pidText.data(), pidText.data() + pidText.size(), poller);
    ASSERT_GT(poller, 0) << pidText;

    // Opened again, the window shows what was stored; the interval turned off, Save removes
    // the shortcut and ends the poller that runs.
    const auto again = Open();
    ASSERT_TRUE(
        WaitFor([&] { return controls::IntervalCombo(*again)->currentData().toInt() == 10; }));
    EXPECT_EQ(controls::CodeEdit(*again)->text(), QStringLiteral("*100#"));
    controls::IntervalCombo(*again)->setCurrentIndex(controls::IntervalCombo(*again)->findData(0));
    QTest::mouseClick(controls::SaveButton(*again), Qt::LeftButton);
    EXPECT_EQ(WaitForTheEnd(), 0) << controls::StatusLabel(*again)->text().toStdString();
    EXPECT_EQ(scratch_.Value(kSettingsKey, "ussdinterval"),
              (registry::Value{ValueType::Dword, registry::EncodeDword(0)}));
    EXPECT_FALSE(fs::exists(startUp + "/ledgerixussd.lnk"));
    EXPECT_TRUE(WaitFor([&] { return ::kill(poller, 0) != 0; })) << "the poller runs on";
}

}  // namespace
}  // namespace ledgerix
