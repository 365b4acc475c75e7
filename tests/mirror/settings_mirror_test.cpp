// The settings window's "Дублировать в уведомления рабочего стола" against the hive and a
// private session bus with the accessibility bus's status, and what a screen reader hears
// of every control.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDBusPendingCallWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <memory>
#include <optional>
#include <string>

#include "child_process.h"
#include "core/version.h"
#include "platform/fakes/fake_platform.h"
#include "registry/hive.h"
#include "scratch.h"
#include "session_bus.h"
#include "settings_controls.h"
#include "ui/application.h"
#include "ui/settings_window.h"

namespace ledgerix {
namespace {

using testing::kSettingsKey;
using testing::Scratch;
using testing::SessionBus;
using testing::TempFolder;

struct ProcessEnded {
    int status;
};

class SettingsMirrorTest : public ::testing::Test {
  protected:
    SettingsMirrorTest() {
        platform_.files.executablePath = "/opt/ledgerix/bin/ledgerix";
        application_.SetEndProcessHook([](int status) { throw ProcessEnded{status}; });
        application_.SetDesktopBus(bus_.Connect());
        scratch_.SetText(kSettingsKey, "logpath", u"/var/log/kam.log");
    }

    // The window as the program makes it, once it has every answer it asked for.
    std::unique_ptr<SettingsWindow> Open() {
        auto form = std::make_unique<SettingsWindow>(application_, registry::HivePath());
        form->Fill();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return form->findChildren<QDBusPendingCallWatcher*>().isEmpty(); }, 30000))
            << "the bus did not answer within 30 s";
        return form;
    }

    // Save; the setting as stored after it: none when it is not.
    std::optional<std::uint32_t> SaveAndRead(SettingsWindow& form) {
        try {
            form.Save();
            ADD_FAILURE() << "the window stayed after Save";
        } catch (const ProcessEnded& ended) {
            EXPECT_EQ(ended.status, 0);
        }
        const auto value = scratch_.Value(kSettingsKey, "mirrornotifications");
        if (!value) return std::nullopt;
        EXPECT_EQ(value->type, registry::ValueType::Dword);
        if (value->data.size() != 4) return std::nullopt;
        return value->data[0] | (value->data[1] << 8) | (value->data[2] << 16) |
               (std::uint32_t{value->data[3]} << 24);
    }

    TempFolder folder_;
    SessionBus bus_{folder_.path()};
    Scratch scratch_;
    fakes::FakePlatform platform_;
    static inline char name_[] = "ledgerix_mirror_tests";
    static inline char* argv_[] = {name_, nullptr};
    static inline int argc_ = 1;
    Application application_{argc_, argv_, platform_.services};
};

// The box shows the stored setting; with none stored, what the service does (mirror while a
// screen reader runs). Save stores the box only once the user has clicked it: until then the
// service goes on following the screen reader. A click is the user's, whatever came before.
TEST_F(SettingsMirrorTest, TheBoxShowsWhatTheServiceDoesAndSaveStoresTheUsersChoice) {
    enum class Reader { NotOnTheBus, Off, On };
    const struct {
        const char* what;
        std::optional<std::uint32_t> stored;
        Reader reader;
        bool clicked;
        bool shown;
        std::optional<std::uint32_t> saved;  // none: still nothing stored
    } cases[] = {
        {"nothing stored, no accessibility bus", std::nullopt, Reader::NotOnTheBus, false, false,
         std::nullopt},
        {"nothing stored, no screen reader", std::nullopt, Reader::Off, false, false, std::nullopt},
        {"nothing stored, a screen reader", std::nullopt, Reader::On, false, true, std::nullopt},
        {"nothing stored, a screen reader, clicked", std::nullopt, Reader::On, true, true, 0},
        {"nothing stored, no screen reader, clicked", std::nullopt, Reader::Off, true, false, 1},
        {"stored 0, a screen reader", 0, Reader::On, false, false, 0},
        {"stored 0, clicked", 0, Reader::Off, true, false, 1},
        {"stored 1, no screen reader", 1, Reader::Off, false, true, 1},
        {"stored 5", 5, Reader::NotOnTheBus, false, true, 5},
    };
    for (const auto& c : cases) {
        registry::KeyId key = 0;
        if (c.stored) {
            scratch_.SetDword(kSettingsKey, "mirrornotifications", *c.stored);
        } else {
            auto hive = registry::Hive::Open(scratch_.HiveFile(), registry::Hive::Mode::Write);
            ASSERT_TRUE(hive && (key = hive->OpenKey(kSettingsKey).value_or(0)) != 0);
            hive->DeleteValue(key, "mirrornotifications");
        }
        if (c.reader == Reader::NotOnTheBus) {
            bus_.Stop("org.a11y.Bus");
        } else {
            ASSERT_TRUE(bus_.ServeScreenReader(c.reader == Reader::On)) << c.what;
        }
        std::unique_ptr<SettingsWindow> form = Open();
        EXPECT_EQ(controls::MirrorCheckBox(*form)->isChecked(), c.shown) << c.what;
        if (c.clicked) controls::MirrorCheckBox(*form)->click();
        EXPECT_EQ(SaveAndRead(*form), c.saved) << c.what;
    }
}

// A user who clicks before the screen reader's answer came keeps what they chose.
TEST_F(SettingsMirrorTest, AClickBeforeTheAnswerIsKept) {
    ASSERT_TRUE(bus_.ServeScreenReader(true));
    auto form = std::make_unique<SettingsWindow>(application_, registry::HivePath());
    form->Fill();
    controls::MirrorCheckBox(*form)->click();
    controls::MirrorCheckBox(*form)->click();  // unchecked again, by the user
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return form->findChildren<QDBusPendingCallWatcher*>().isEmpty(); }, 30000));
    EXPECT_FALSE(controls::MirrorCheckBox(*form)->isChecked());
    EXPECT_EQ(SaveAndRead(*form), 0u);
}

// Orca reads every control by its name and says what it is for: none is left without.
TEST_F(SettingsMirrorTest, EveryControlHasAnAccessibleNameAndDescription) {
    std::unique_ptr<SettingsWindow> form = Open();
    const struct {
        QWidget* control;
        QString name;
    } named[] = {
        {form.get(), QString::fromUtf8("Ledgerix: Настройки")},
        {controls::LogPathEdit(*form), QString::fromUtf8("Путь к KAM лог файлу")},
        {controls::BrowseButton(*form), QString::fromUtf8("Найти лог файл")},
        {controls::RubDaySpinEdit(*form), QString::fromUtf8("Дневной бюджет, рублей в день")},
        {controls::MirrorCheckBox(*form),
         QString::fromUtf8("Дублировать в уведомления рабочего стола")},
        {controls::HistoryButton(*form), QString::fromUtf8("История")},
        {controls::SaveButton(*form), QString::fromUtf8("Сохранить настройки")},
        {controls::VersionLabel(*form),
         QString::fromUtf8("Версия: ") + QString::fromUtf8(kVersion)},
        {controls::WarningLabel(*form), QString::fromUtf8("ВНИМАНИЕ! Файл будет перезаписан!")},
    };
    for (const auto& c : named) {
        EXPECT_EQ(c.control->accessibleName(), c.name) << c.control->objectName().toStdString();
    }
    QList<QWidget*> controls = controls::All(*form);
    controls.append(form.get());
    EXPECT_GE(controls.size(), 16);
    for (QWidget* control : controls) {
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
        EXPECT_FALSE(control->accessibleDescription().isEmpty())
            << control->objectName().toStdString();
    }
    // A label's name is what it shows, but for the two that show what is going on.
    for (QWidget* control : controls::All(*form)) {
        auto* label = qobject_cast<QLabel*>(control);
        if (label == nullptr) continue;
        if (label == controls::StatusLabel(*form) || label == controls::CheckResultLabel(*form))
            continue;
        EXPECT_EQ(label->accessibleName(), label->text()) << label->objectName().toStdString();
    }
}

}  // namespace
}  // namespace ledgerix
