// The settings window while another process holds the hive (a backup, the hive tool in a
// script): the window stays usable, says what it is doing and what failed, never stores a
// value that it neither read nor was given, and keeps itself open when a save fails.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/service_state.h"
#include "core/version.h"
#include "hive_lock_holder.h"
#include "platform/fakes/fake_platform.h"
#include "registry/hive.h"
#include "scratch.h"
#include "settings_controls.h"
#include "ui/application.h"
#include "ui/settings_window.h"

namespace ledgerix {
namespace {

using registry::ValueType;
using testing::kSettingsKey;
using testing::kShellFoldersKey;
using testing::LockHolder;
using testing::ReadFile;
using testing::Scratch;

const QString kReading = QString::fromUtf8("Чтение настроек…");
const QString kReadFailed = QString::fromUtf8(
    "Настройки не удалось прочитать: хранилище занято другой программой. Сохранится только "
    "то, что вы измените.");
const QString kSaving = QString::fromUtf8("Сохранение настроек…");
const QString kSaveFailed = QString::fromUtf8(
    "Настройки не сохранены: хранилище занято другой программой. Попробуйте сохранить ещё "
    "раз.");

// A deadline against a hang, never a measure: the window gives up long before it.
constexpr int kPatienceMs = 60000;

struct ProcessEnded {
    int status;
};

class SetupBusyHiveTest : public ::testing::Test {
  protected:
    SetupBusyHiveTest() {
        platform_.files.executablePath = "/opt/ledgerix/bin/ledgerix";
        application_.SetEndProcessHook([](int status) { throw ProcessEnded{status}; });
    }

    std::unique_ptr<SettingsWindow> Open() {
        auto form =
            std::make_unique<SettingsWindow>(application_, registry::HivePath(), storeTries_);
        form->Fill();
        form->show();
        return form;
    }

    // What the window's status line says; empty when it is hidden.
    static QString Status(const SettingsWindow& form) {
        const auto* label = form.findChild<QLabel*>(QStringLiteral("StatusLabel"));
        return label != nullptr && !label->isHidden() ? label->text() : QString();
    }
    // Lets the window run until its status line says `text`.
    static bool WaitForStatus(const SettingsWindow& form, const QString& text) {
        return QTest::qWaitFor([&] { return Status(form) == text; }, kPatienceMs);
    }

    // "Найти ..." answered with `file` in the real dialog.
    static void Choose(SettingsWindow& form, const std::string& file) {
        QTimer::singleShot(0, &form, [&] {
            auto* name = controls::LogFileOpenDialog(form)->findChild<QLineEdit*>(
                QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(file));
            static_cast<QDialog*>(controls::LogFileOpenDialog(form))->accept();
        });
        form.ChooseLogFile();
        ASSERT_EQ(controls::LogPathEdit(form)->text(), QString::fromStdString(file));
    }

    // Runs a handler; the exit status when it ended the process, none when it returned.
    static std::optional<int> Ending(const std::function<void()>& handler) {
        try {
            handler();
        } catch (const ProcessEnded& ended) {
            return ended.status;
        }
        return std::nullopt;
    }

    std::optional<registry::Value> Stored(std::string_view name) const {
        return scratch_.Value(kSettingsKey, name);
    }
    static registry::Value Text(const std::string& ascii) {
        return {ValueType::Sz, registry::EncodeSz(std::u16string(ascii.begin(), ascii.end()))};
    }
    static registry::Value Dword(std::uint32_t value) {
        return {ValueType::Dword, registry::EncodeDword(value)};
    }

    Scratch scratch_;
    fakes::FakePlatform platform_;
    int storeTries_ = 3;  // gives up sooner; each try still meets a busy hive
    static inline char name_[] = "ledgerix_setup_form_tests";
    static inline char* argv_[] = {name_, nullptr};
    static inline int argc_ = 1;
    Application application_{argc_, argv_, platform_.services};
};

// The user's hand on the budget field while the settings could not be read.
struct UnreadBudgetCase {
    const char* name;
    void (*touch)(QSpinBox*);
    std::uint32_t stored;  // what Save must leave in the hive
};
void PrintTo(const UnreadBudgetCase& c, std::ostream* out) {
    *out << c.name;
}

class SetupUnreadBudgetTest : public SetupBusyHiveTest,
                              public ::testing::WithParamInterface<UnreadBudgetCase> {};

TEST_P(SetupUnreadBudgetTest, AFailedReadIsShownAndOnlyWhatTheUserGaveIsSaved) {
    scratch_.SetText(kSettingsKey, "logpath", u"/old/kam.log");
    scratch_.SetDword(kSettingsKey, "rubday", 150);
    const std::string log = scratch_.WriteFile("dialer.log", "");
    auto holder = std::make_unique<LockHolder>(scratch_.HiveFile());
    ASSERT_TRUE(holder->held());

    std::unique_ptr<SettingsWindow> form = Open();
    // The window is up while the hive is still busy, and says why its fields are empty.
    EXPECT_EQ(Status(*form), kReading);
    EXPECT_FALSE(controls::SaveButton(*form)->isEnabled());
    ASSERT_TRUE(WaitForStatus(*form, kReadFailed)) << Status(*form).toStdString();
    EXPECT_TRUE(controls::SaveButton(*form)->isEnabled());

    // The message is whole and in the free space above the Save button.
    const auto* status = form->findChild<QLabel*>(QStringLiteral("StatusLabel"));
    EXPECT_GE(status->height(), status->heightForWidth(status->width()));
    for (QWidget* control : {static_cast<QWidget*>(controls::InfoLabel2(*form)),
                             static_cast<QWidget*>(controls::SaveButton(*form))}) {
        EXPECT_FALSE(status->geometry().intersects(control->geometry()))
            << control->objectName().toStdString();
    }

    Choose(*form, log);
    GetParam().touch(controls::RubDaySpinEdit(*form));
    holder.reset();
    EXPECT_EQ(Ending([&] { form->Save(); }), 0);

    EXPECT_EQ(Stored("logpath"), Text(log));
    EXPECT_EQ(Stored("rubday"), Dword(GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(
    Budgets, SetupUnreadBudgetTest,
    ::testing::Values(UnreadBudgetCase{"Untouched", [](QSpinBox*) {}, 150},
                      UnreadBudgetCase{"StepUp",
                                       [](QSpinBox* s) { QTest::keyClick(s, Qt::Key_Up); }, 1},
                      // The same number the field showed, typed in: the user's own 0.
                      UnreadBudgetCase{"TypedZero",
                                       [](QSpinBox* s) {
                                           QTest::keyClick(s, Qt::Key_A, Qt::ControlModifier);
                                           QTest::keyClicks(s, QStringLiteral("0"));
                                       },
                                       0}),
    [](const ::testing::TestParamInfo<UnreadBudgetCase>& info) {
        return std::string(info.param.name);
    });

// A hive that is let go while the window still tries: what was read fills the fields, but
// never over a choice the user made meanwhile.
TEST_F(SetupBusyHiveTest, ALateReadFillsOnlyWhatTheUserLeftAlone) {
    scratch_.SetText(kSettingsKey, "logpath", u"/old/kam.log");
    scratch_.SetDword(kSettingsKey, "rubday", 150);
    const std::string log = scratch_.WriteFile("dialer.log", "");
    storeTries_ = 1000;  // still trying when the hive is let go
    auto holder = std::make_unique<LockHolder>(scratch_.HiveFile());
    ASSERT_TRUE(holder->held());

    std::unique_ptr<SettingsWindow> form = Open();
    ASSERT_EQ(Status(*form), kReading);
    Choose(*form, log);
    holder.reset();
    ASSERT_TRUE(WaitForStatus(*form, QString())) << Status(*form).toStdString();

    EXPECT_EQ(controls::LogPathEdit(*form)->text(), QString::fromStdString(log));
    EXPECT_EQ(controls::RubDaySpinEdit(*form)->value(), 150);
    EXPECT_TRUE(controls::SaveButton(*form)->isEnabled());
}

TEST_F(SetupBusyHiveTest, ASaveOverABusyHiveSaysSoKeepsTheWindowAndALaterSaveStores) {
    scratch_.SetText(kSettingsKey, "logpath", u"/old/kam.log");
    scratch_.SetDword(kSettingsKey, "rubday", 150);
    const std::string startUp = scratch_.MakeFolder("StartUp");
    scratch_.WriteFile("StartUp/ledgerixservice.lnk", "0#\"/old/place/ledgerix\"\r\n");
    scratch_.SetText(kShellFoldersKey, "StartUp", std::u16string(startUp.begin(), startUp.end()));
    const std::string log = scratch_.WriteFile("dialer.log", "");
    std::unique_ptr<SettingsWindow> form = Open();
    ASSERT_EQ(Status(*form), QString());
    Choose(*form, log);
    controls::RubDaySpinEdit(*form)->setValue(75);
    const auto before = scratch_.Picture();

    auto holder = std::make_unique<LockHolder>(scratch_.HiveFile());
    ASSERT_TRUE(holder->held());
    EXPECT_EQ(Ending([&] { form->Save(); }), std::nullopt);
    EXPECT_EQ(Status(*form), kSaving);
    EXPECT_FALSE(controls::SaveButton(*form)->isEnabled());
    ASSERT_TRUE(WaitForStatus(*form, kSaveFailed)) << Status(*form).toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(controls::SaveButton(*form)->isEnabled());
    holder.reset();
    EXPECT_EQ(scratch_.Picture(), before);

    EXPECT_EQ(Ending([&] { form->Save(); }), 0);
    EXPECT_EQ(Stored("logpath"), Text(log));
    EXPECT_EQ(Stored("rubday"), Dword(75));
    EXPECT_EQ(ReadFile(startUp + "/ledgerixservice.lnk"),
              "0#\"/opt/ledgerix/bin/ledgerix\" /service\r\n");
}

}  // namespace
}  // namespace ledgerix
