// Run under several locales (see CMakeLists.txt): Qt's own texts are Russian under every one
// of them, while numbers keep the locale's own form.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <cstdlib>
#include <string>

#include "ui_test_support.h"

namespace ledgerix::testing {
namespace {

class QtLanguageTest : public UiTest {};

// The program's application object installs the translation: no call here of its own.
TEST_F(QtLanguageTest, QtsOwnTextsAreRussianWhateverTheLocale) {
    struct Case {
        const char* context;
        const char* source;
        const char* russian;
    };
    const Case cases[] = {
        {"QPlatformTheme", "Cancel", "Отмена"},  // QDialogButtonBox's standard buttons
        {"QPlatformTheme", "Save", "Сохранить"},
        {"QFileDialog", "&Open", "&Открыть"},  // the settings window's file dialog
        {"QFileDialog", "File &name:", "&Имя файла:"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source).toStdString(), c.russian)
            << c.context << " \"" << c.source << "\" under LANG=" << std::getenv("LANG");
    }
}

TEST_F(QtLanguageTest, NumbersStillFollowTheLocale) {
    struct Case {
        const char* lang;
        const char* number;
    };
    const Case cases[] = {
        {"C.UTF-8", "1,234.5"},  // Qt 6 gives C the group separator
        {"en_US.UTF-8", "1,234.5"},
        {"ru_RU.UTF-8", "1\u00a0234,5"},
    };
    const char* lang = std::getenv("LANG");
    ASSERT_NE(lang, nullptr);
    for (const Case& c : cases) {
        if (std::string(lang) != c.lang) continue;
        EXPECT_EQ(QLocale().toString(1234.5).toStdString(), c.number);
        EXPECT_EQ(QLocale::system().toString(1234.5).toStdString(), c.number);
        return;
    }
    FAIL() << "no expected number form for LANG=" << lang;
}

}  // namespace
}  // namespace ledgerix::testing
