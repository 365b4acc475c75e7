// The settings window in-process, under the offscreen platform: what it shows from the hive,
// what Save and Close store, and how the process ends. Ending the process is replaced by an
// exception that carries the exit status.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/service_state.h"
#include "core/version.h"
#include "platform/fakes/fake_platform.h"
#include "platform/screen.h"
#include "registry/hive.h"
#include "scratch.h"
#include "settings_controls.h"
#include "ui/application.h"
#include "ui/settings_window.h"

// Window texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace ledgerix {
namespace {

namespace fs = std::filesystem;
using registry::ValueType;
using testing::kSettingsKey;
using testing::kShellFoldersKey;
using testing::ReadFile;
using testing::Scratch;

// The window with its close handler reachable from the test.
struct ClosableForm : SettingsWindow {
    using SettingsWindow::closeEvent;
    using SettingsWindow::SettingsWindow;
};

// Thrown by the hook the fixture installs and caught in Ending. A handler that ends the process
// outside Ending lets this reach GoogleTest, which fails the test on it.
struct ProcessEnded {
    int status;
};

// One Application and one scratch folder per test. A test first arranges the hive and the fake
// screen, then calls Open, since Fill puts into the controls what the hive holds at that moment.
// Handlers that may end the process are run through Ending.
class SetupFormTest : public ::testing::Test {
  protected:
    // The executable path is made up so that the shortcut written by Save has a known text. The
    // hook throws instead of returning: the code after the call in the handler must not go on,
    // just as it would not after a real exit.
    SetupFormTest() {
        platform_.files.executablePath = "/opt/ledgerix/bin/ledgerix";
        application_.SetEndProcessHook([](int status) { throw ProcessEnded{status}; });
    }

    // A window as the program makes it: constructed, then filled by Fill.
    std::unique_ptr<ClosableForm> Open() {
        // HivePath is asked anew for each window, so a changed LEDGERIX_REGISTRY counts for
        // windows opened after the change and not for one already open.
        auto form = std::make_unique<ClosableForm>(application_, registry::HivePath());
        form->Fill();
        return form;
    }

    // Runs a handler; the exit status when it ended the process, none when it returned.
    template <class Handler>
    static std::optional<int> Ending(Handler handler) {
        // "Returned" and "ended with 0" must stay distinct: a Save that refuses gives nullopt, a
        // Save that stores gives 0, and a comparison with 0 fails for the former.
        try {
            handler();
        } catch (const ProcessEnded& ended) {
            return ended.status;
        }
        return std::nullopt;
    }

    // Presses "Найти ..." and answers the real dialog once it is up: puts the file in the
    // dialog's name box when one is given, then presses Open or Cancel.
    enum class Answer { Open, Cancel };
    // The file has to exist when the answer is Open: in ExistingFile mode Qt's dialog does not
    // accept a name it cannot find, and would stay up with ChooseLogFile waiting for it.
    static void Browse(SettingsWindow& form, const std::optional<std::string>& file,
                       Answer answer) {
        bool answered = false;
        // Queued before ChooseLogFile, because that call does not return until the dialog is
        // answered. The timer fires inside the dialog's own event loop, while the locals captured
        // by reference are still alive.
        QTimer::singleShot(0, &form, [&] {
            QFileDialog* dialog = controls::LogFileOpenDialog(form);
            // Noted before the answer is given, since accept and reject both hide the dialog.
            answered = dialog->isVisible() && dialog->isModal();
            if (file) {
                // "fileNameEdit" is the object name inside Qt's own file dialog; a native dialog
                // of the desktop would have no such child.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (name != nullptr) {
                    name->setText(QString::fromStdString(*file));
                } else {
                    // A failure that does not leave the lambda: the dialog still has to be closed
                    // below, or the modal loop would never end and the test would hang.
                    ADD_FAILURE() << "the dialog has no file name box";
                }
            }
            if (answer == Answer::Open) {
                // QFileDialog declares accept protected while QDialog has it public and virtual,
                // so the call through the base still runs the file dialog's own version with its
                // check of the name.
                static_cast<QDialog*>(dialog)->accept();  // as its Open button does
            } else {
                dialog->reject();
            }
        });
        form.ChooseLogFile();
        EXPECT_TRUE(answered) << "the file dialog was not shown modally";
    }
    static void Choose(SettingsWindow& form, const std::string& file) {
        Browse(form, file, Answer::Open);
    }

    // Writes straight to the hive, past the window. Call it before Open, or the window will show
    // the earlier values.
    void StoreSettings(const std::u16string& path, std::uint32_t rubDay) const {
        scratch_.SetText(kSettingsKey, "logpath", path);
        scratch_.SetDword(kSettingsKey, "rubday", rubDay);
    }
    // Gives the type along with the bytes, so a number stored as text does not pass for the DWORD
    // expected. An empty optional never equals an expected value.
    std::optional<registry::Value> Stored(std::string_view name) const {
        return scratch_.Value(kSettingsKey, name);
    }
    static registry::Value Text(std::u16string_view text) {
        return {ValueType::Sz, registry::EncodeSz(text)};
    }
    static registry::Value Dword(std::uint32_t value) {
        return {ValueType::Dword, registry::EncodeDword(value)};
    }

    // Members are built in this order and destroyed in reverse: the application comes last because
    // it is given the platform's services, and so it also goes first, while they still exist.
    Scratch scratch_;
    fakes::FakePlatform platform_;
    // A writable array, as argv takes char* and not const char*. Name, argv and argc are static
    // because Qt keeps referring to them for as long as the application object lives.
    static inline char name_[] = "ledgerix_setup_form_tests";
    static inline char* argv_[] = {name_, nullptr};
    static inline int argc_ = 1;
    Application application_{argc_, argv_, platform_.services};
};

// --- What the window shows ----------------------------------------------------------------

TEST_F(SetupFormTest, WithNothingStoredSaveDoesNothingAndTheWindowStays) {
    std::unique_ptr<SettingsWindow> form = Open();
    form->show();

    EXPECT_EQ(controls::LogPathEdit(*form)->text(), QString());
    EXPECT_EQ(controls::RubDaySpinEdit(*form)->value(), 0);
    // A real click can be used here because Save returns. Where Save ends the process, the tests
    // call form->Save() directly, so that the exception does not pass through Qt's signal code.
    EXPECT_EQ(Ending([&] { controls::SaveButton(*form)->click(); }), std::nullopt);
    // The second press shows that the first refusal left the button working.
    EXPECT_EQ(Ending([&] { controls::SaveButton(*form)->click(); }), std::nullopt);

    EXPECT_TRUE(form->isVisible());
    // Neither opening the window nor the refused Save may create the hive.
    EXPECT_FALSE(fs::exists(scratch_.HiveFile()));
}

TEST_F(SetupFormTest, VersionLabelIsTheWordAColonABlankAndTheVersion) {
    std::unique_ptr<SettingsWindow> form = Open();
    // Built from kVersion, so a new version number needs no change here.
    EXPECT_EQ(controls::VersionLabel(*form)->text(),
              QString::fromUtf8("Версия: ") + QString::fromUtf8(kVersion));
}

// The path has a blank and Cyrillic letters and names no file the test makes: the window must
// neither check, shorten nor clear it.
TEST_F(SetupFormTest, StoredPathIsShownAsStoredEvenWhenTheFileIsGone) {
    StoreSettings(u"/media/card/KAM/журнал звонков.log", 10);
    std::unique_ptr<SettingsWindow> form = Open();
    EXPECT_EQ(controls::LogPathEdit(*form)->text(),
              QString::fromUtf8("/media/card/KAM/журнал звонков.log"));
}

// Starts from a filled box so that both ways of editing would show: "xyz" would lengthen the path,
// Backspace would take a character from it.
TEST_F(SetupFormTest, ThePathBoxTakesNoTyping) {
    StoreSettings(u"/var/log/kam.log", 10);
    std::unique_ptr<SettingsWindow> form = Open();
    form->show();
    QTest::keyClicks(controls::LogPathEdit(*form), QStringLiteral("xyz"));
    QTest::keyClick(controls::LogPathEdit(*form), Qt::Key_Backspace);
    EXPECT_EQ(controls::LogPathEdit(*form)->text(), QStringLiteral("/var/log/kam.log"));
}

// --- Save ---------------------------------------------------------------------------------

struct BudgetCase {
    // Becomes the last part of the test's name, which GoogleTest allows to hold letters and
    // digits, no blanks.
    const char* name;
    std::uint32_t stored;  // the DWORD's bits
    int shown;
};
// Lets GoogleTest print the case by name instead of dumping its bytes. It stands in the namespace
// of the type, where the lookup by argument finds it.
void PrintTo(const BudgetCase& c, std::ostream* out) {
    *out << c.name;
}

class SetupFormBudgetTest : public SetupFormTest,
                            public ::testing::WithParamInterface<BudgetCase> {};

// The budget is kept within 0 to 300, and the DWORD is read as signed: 0xFFFFFFFB is -5 and shows
// as 0, whereas read as unsigned it would be 4294967291 and show as 300. Save then writes the
// number shown, so a stored 500 becomes 300 in the hive without the user touching the field.
TEST_P(SetupFormBudgetTest, StoredBudgetIsShownWithinRangeAndSavedAsShown) {
    const BudgetCase& c = GetParam();
    StoreSettings(u"/var/log/kam.log", c.stored);
    std::unique_ptr<SettingsWindow> form = Open();
    EXPECT_EQ(controls::RubDaySpinEdit(*form)->value(), c.shown);

    EXPECT_EQ(Ending([&] { form->Save(); }), 0);

    EXPECT_EQ(Stored("rubday"), Dword(static_cast<std::uint32_t>(c.shown)));
    // The path was not touched, and Save must write it back as it was.
    EXPECT_EQ(Stored("logpath"), Text(u"/var/log/kam.log"));
}

INSTANTIATE_TEST_SUITE_P(Budgets, SetupFormBudgetTest,
                         ::testing::Values(BudgetCase{"AboveTheTop", 500, 300},
                                           BudgetCase{"Negative", 0xFFFFFFFBu, 0},  // -5
                                           BudgetCase{"Zero", 0, 0}, BudgetCase{"TheTop", 300, 300},
                                           BudgetCase{"Inside", 150, 150}),
                         [](const ::testing::TestParamInfo<BudgetCase>& info) {
                             return std::string(info.param.name);
                         });

// Zero is a budget of its own and must replace the stored 120, not be taken for "nothing entered".
TEST_F(SetupFormTest, ABudgetTypedAsZeroIsStoredAsZero) {
    StoreSettings(u"/var/log/kam.log", 120);
    std::unique_ptr<SettingsWindow> form = Open();
    form->show();
    // Selects the old number first, so that the typed 0 replaces 120 instead of joining its
    // digits.
    QTest::keyClick(controls::RubDaySpinEdit(*form), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(controls::RubDaySpinEdit(*form), QStringLiteral("0"));

    // No Enter and no change of focus comes after the typing: Save has to take the field's text as
    // it stands.
    EXPECT_EQ(Ending([&] { form->Save(); }), 0);

    EXPECT_EQ(Stored("rubday"), Dword(0));
}

TEST_F(SetupFormTest, SaveStoresTheChosenFileTheBudgetAndRewritesTheShortcut) {
    // A folder with a leading dot and a file name with a blank: both must come through the dialog
    // and into the hive unchanged.
    const std::string log = scratch_.WriteFile(".kam/dialer log.txt", "");
    const std::string startUp = scratch_.MakeFolder("StartUp");
    // The shortcut already there points to another place and lacks "/service", so an untouched
    // file cannot pass the check at the end.
    scratch_.WriteFile("StartUp/ledgerixservice.lnk", "0#\"/old/place/ledgerix\"\r\n");
    // Widening byte by byte is right for ASCII alone; a scratch path with other letters would need
    // a real conversion from UTF-8.
    scratch_.SetText(kShellFoldersKey, "StartUp", std::u16string(startUp.begin(), startUp.end()));
    std::unique_ptr<SettingsWindow> form = Open();

    Choose(*form, log);
    ASSERT_EQ(controls::LogPathEdit(*form)->text(), QString::fromStdString(log));
    controls::RubDaySpinEdit(*form)->setValue(75);
    EXPECT_EQ(Ending([&] { form->Save(); }), 0);

    EXPECT_EQ(Stored("logpath"), Text(std::u16string(log.begin(), log.end())));
    EXPECT_EQ(Stored("rubday"), Dword(75));
    // Compared byte for byte, the quotes, the "/service" argument and the CRLF included. The
    // program's path is the one set in the fixture's constructor.
    EXPECT_EQ(ReadFile(startUp + "/ledgerixservice.lnk"),
              "0#\"/opt/ledgerix/bin/ledgerix\" /service\r\n");
}

// The path goes from the hive into the box and back without the dialog, so a loss in either
// conversion between UTF-16 and the control's text shows here.
TEST_F(SetupFormTest, ANonAsciiPathIsStoredAsItWasShown) {
    const std::u16string path = u"/home/пользователь/KAM/лог.txt";
    StoreSettings(path, 10);
    std::unique_ptr<SettingsWindow> form = Open();

    EXPECT_EQ(Ending([&] { form->Save(); }), 0);

    EXPECT_EQ(Stored("logpath"), Text(path));
}

// A hive that refuses the settings: Save says so and keeps the window, nothing is made or
// changed. A StartUp folder that is not there only means no shortcut to refresh.
struct FailingSaveCase {
    const char* name;
    // A plain function pointer: the lambdas below can capture nothing, and so are handed the
    // scratch folder as an argument.
    void (*arrange)(Scratch&);
    // Chooses what is expected. True: Save stores and ends with 0. False: Save returns, shows the
    // message and leaves the disk as it was.
    bool hiveWritable;
    // The hive is found once when the window is made: a case that puts it elsewhere does so
    // before.
    bool movesTheHive;
};
void PrintTo(const FailingSaveCase& c, std::ostream* out) {
    *out << c.name;
}

class SetupFormFailingSaveTest : public SetupFormTest,
                                 public ::testing::WithParamInterface<FailingSaveCase> {};

// The log is chosen in each case, so Save has a path to store and a refusal comes from the hive,
// not from an empty box.
TEST_P(SetupFormFailingSaveTest, SaysSoAndKeepsTheWindowUnlessOnlyTheShortcutIsMissing) {
    const std::string log = scratch_.WriteFile("dialer.log", "");
    if (GetParam().movesTheHive) GetParam().arrange(scratch_);
    std::unique_ptr<SettingsWindow> form = Open();
    Choose(*form, log);
    if (!GetParam().movesTheHive) GetParam().arrange(scratch_);
    // Taken after the arrangement, so the foreign file or the blocker belongs to the state that
    // has to stay, and only what Save does can make a difference.
    const auto before = scratch_.Picture();

    if (GetParam().hiveWritable) {
        EXPECT_EQ(Ending([&] { form->Save(); }), 0);
        EXPECT_EQ(Stored("logpath"), Text(std::u16string(log.begin(), log.end())));
        // Nothing was stored before, so the field stood at 0, and that is written as a value too.
        EXPECT_EQ(Stored("rubday"), Dword(0));
    } else {
        EXPECT_EQ(Ending([&] { form->Save(); }), std::nullopt);
        // isVisibleTo and not isVisible: this window is never shown, and isVisible is false for
        // each child of a hidden window.
        EXPECT_TRUE(controls::StatusLabel(*form)->isVisibleTo(form.get()));
        EXPECT_EQ(controls::StatusLabel(*form)->text(),
                  QString::fromUtf8("Настройки не сохранены: хранилище недоступно для записи."));
        // The user must be able to try again once the hive can be written.
        EXPECT_TRUE(controls::SaveButton(*form)->isEnabled());
        EXPECT_EQ(scratch_.Picture(), before);  // the foreign file untouched, nothing made
    }
}

// The first case puts plain text in the hive's place after the window has opened. The second makes
// a file stand where the path needs a folder, so nothing can be created below it. The third leaves
// the hive writable and spoils just the shortcut's folder, which must not stop the settings from
// being stored.
INSTANTIATE_TEST_SUITE_P(
    Failures, SetupFormFailingSaveTest,
    ::testing::Values(
        FailingSaveCase{"HiveOfAnotherProgram",
                        [](Scratch& s) { s.WriteFile("registry.db", "not a hive at all"); }, false,
                        false},
        FailingSaveCase{"HiveFolderIsAFile",
                        [](Scratch& s) {
                            // With "blocker" a regular file, "blocker/registry.db" can be neither
                            // opened nor created, whatever the rights of the user running the
                            // test.
                            const std::string blocker =
                                s.WriteFile("blocker", "a file, not a folder");
                            ::setenv("LEDGERIX_REGISTRY", (blocker + "/registry.db").c_str(), 1);
                        },
                        false, true},
        FailingSaveCase{"StartupFolderMissing",
                        [](Scratch& s) {
                            s.SetText(kShellFoldersKey, "StartUp", u"/nonexistent/Windows/StartUp");
                        },
                        true, false}),
    [](const ::testing::TestParamInfo<FailingSaveCase>& info) {
        return std::string(info.param.name);
    });

// --- The file dialog and Close ------------------------------------------------------------

TEST_F(SetupFormTest, CancellingTheDialogChangesNothing) {
    const std::string picked = scratch_.WriteFile("picked.log", "");
    // The empty path must come first: the hive lives through both rounds, and once a path is
    // stored the case of an empty box is gone.
    for (const std::u16string& stored : {std::u16string(), std::u16string(u"/var/log/kam.log")}) {
        if (!stored.empty()) StoreSettings(stored, 10);
        std::unique_ptr<SettingsWindow> form = Open();
        const QString before = controls::LogPathEdit(*form)->text();
        // First a plain Cancel, then a Cancel with a name typed in. The second would catch a
        // window that reads the dialog's file without looking at how the dialog ended.
        Browse(*form, std::nullopt, Answer::Cancel);
        EXPECT_EQ(controls::LogPathEdit(*form)->text(), before);
        // A file picked in the dialog and then cancelled all the same.
        Browse(*form, picked, Answer::Cancel);
        EXPECT_EQ(controls::LogPathEdit(*form)->text(), before);
    }
}

// The dialog belongs to the window and can be looked at without being opened.
TEST_F(SetupFormTest, TheDialogAsksForAnExistingFileAndListsHiddenOnes) {
    std::unique_ptr<SettingsWindow> form = Open();
    const QFileDialog& dialog = *controls::LogFileOpenDialog(*form);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
    // The log may lie in a folder with a leading dot, such as the ".kam" used in the Save test,
    // and would otherwise not be listed.
    EXPECT_TRUE(dialog.filter().testFlag(QDir::Hidden));
    EXPECT_TRUE(dialog.isSizeGripEnabled());
    // Compared with a fresh dialog, so that the test does not depend on Qt's default filter text.
    EXPECT_EQ(dialog.nameFilters(), QFileDialog().nameFilters());  // none of our own
}

// Qt's own texts in the dialog are Russian, as the window's own are, whatever the locale
// (this test runs once more under a Russian locale), where Qt's translation is installed.
TEST_F(SetupFormTest, TheDialogsOwnTextsAreRussianWhateverTheLocale) {
    // Loaded just to look texts up and never installed: the window has to bring its own
    // translation, and installing this one would hide it if it did not.
    QTranslator qt;
    const bool translated =
        qt.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The context and the English source must match Qt's own, the "&" included. A text without a
    // translation comes back empty, which leads to the skip below.
    const QString open = qt.translate("QFileDialog", "&Open");
    const QString fileName = qt.translate("QFileDialog", "File &name:");
    if (!translated || open.isEmpty() || fileName.isEmpty()) {
        GTEST_SKIP() << "Qt's Russian translation is not installed (qt6-translations-l10n)";
    }
    std::unique_ptr<SettingsWindow> form = Open();
    const QFileDialog& dialog = *controls::LogFileOpenDialog(*form);
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* accept = nullptr;
    for (QAbstractButton* button : buttons->buttons()) {
        // Found by role, since the text is the very thing under test.
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            accept = qobject_cast<QPushButton*>(button);
        }
    }
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->text(), open);
    const auto* label = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), fileName);
}

TEST_F(SetupFormTest, CloseEndsWithStatusZeroAndStoresNothing) {
    StoreSettings(u"/var/log/kam.log", 10);
    const std::string log = scratch_.WriteFile("other.log", "");
    // Kept as ClosableForm, because closeEvent is not public in SettingsWindow.
    std::unique_ptr<ClosableForm> form = Open();
    form->show();
    Choose(*form, log);
    controls::RubDaySpinEdit(*form)->setValue(99);
    // Taken after the file is chosen and the budget set, so it measures the close alone. The last
    // check, against the path stored at the start, shows that choosing a file had not written to
    // the hive either.
    const auto before = scratch_.Picture();

    // The close event straight to the window's handler: an exception must not cross Qt's
    // own frames. The real close, through the window system, is driven in the end-to-end test.
    QCloseEvent close;
    EXPECT_EQ(Ending([&] { form->closeEvent(&close); }), 0);

    EXPECT_EQ(scratch_.Picture(), before);
    EXPECT_EQ(Stored("logpath"), Text(u"/var/log/kam.log"));
}

// --- Layout -------------------------------------------------------------------------------

// A screen with room for everything side by side: nothing scrolls.
constexpr ScreenArea kRoomy{0, 0, 1920, 1080};

TEST_F(SetupFormTest, CaptionAndClientSize) {
    // Set before Open, as in the other layout tests: the window is laid out for the screen it
    // finds when it is made.
    platform_.screen.available = kRoomy;
    std::unique_ptr<SettingsWindow> form = Open();
    form->show();
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Ledgerix: Настройки"));
    // The first controls and, beside them, the mirror's box and "Баланс из модема"; under
    // them the status line and Save.
    EXPECT_EQ(form->size(),
              QSize(940, 392 + 64 + controls::SaveButton(*form)->sizeHint().height()));
}

// The last size is far too small for the contents: even then Save keeps its full height and its
// place. QRect::bottom() is top + height - 1, so at a height of 300 the button ends at 299.
TEST_F(SetupFormTest, SaveButtonRunsAlongTheBottomEdgeAcrossTheWidth) {
    std::unique_ptr<SettingsWindow> form = Open();
    form->show();
    for (const QSize size : {QSize(470, 759), QSize(600, 800), QSize(360, 300)}) {
        form->resize(size);
        // Lets the pending resize and layout events run, so that the geometry read below belongs
        // to the new size.
        QApplication::processEvents();
        const QRect button = controls::SaveButton(*form)->geometry();
        EXPECT_EQ(button.left(), 0);
        EXPECT_EQ(button.width(), size.width());
        EXPECT_EQ(button.bottom(), size.height() - 1);
        EXPECT_EQ(button.height(), controls::SaveButton(*form)->sizeHint().height());
    }
}

// Whatever the screen leaves: the window inside it, Save and the status line in sight under
// the scrolling area, and every control brought into sight by scrolling.
TEST_F(SetupFormTest, TheWindowFitsTheScreensAreaAndEveryControlCanBeScrolledTo) {
    struct Case {
        const char* name;
        ScreenArea area;
        bool scrolls;
    };
    // The areas differ in origin as well as in size: a window with the right size placed at 0,0
    // would fail under the top panel and beside the left one.
    const Case cases[] = {
        {"netbook", {0, 0, 1024, 600}, false},
        {"laptop less a top panel", {0, 32, 1366, 736}, false},
        {"800 x 600", {0, 0, 800, 600}, true},
        {"phone", {0, 0, 360, 720}, true},
        {"a panel on the left", {64, 0, 416, 500}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform_.screen.available = c.area;
        std::unique_ptr<SettingsWindow> form = Open();
        form->show();
        QApplication::processEvents();
        const QRect area(c.area.left, c.area.top, c.area.width, c.area.height);
        EXPECT_TRUE(area.contains(form->geometry()))
            << form->geometry().x() << "," << form->geometry().y();
        auto* scroll = form->findChild<QScrollArea*>(QStringLiteral("SettingsScroll"));
        ASSERT_NE(scroll, nullptr);
        // The viewport's position is brought into window coordinates, so that it can be compared
        // with the status line and Save, which are outside the scrolling area.
        const QRect shown(scroll->viewport()->mapTo(form.get(), QPoint(0, 0)),
                          scroll->viewport()->size());
        const QRect status = controls::StatusLabel(*form)->geometry();
        const QRect save = controls::SaveButton(*form)->geometry();
        EXPECT_TRUE(form->rect().contains(save));
        EXPECT_TRUE(form->rect().contains(status));
        EXPECT_LE(shown.bottom(), status.top());
        EXPECT_LT(status.bottom(), save.top());
        const QWidget* content = controls::Content(*form);
        // Scrolling is needed as soon as the content is larger than the viewport in one direction.
        EXPECT_EQ(c.scrolls,
                  content->width() > shown.width() || content->height() > shown.height());
        // Scrolled to, a control is in sight whole, or fills the sight where it is larger.
        for (QWidget* control : content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect place = control->geometry();
            // Puts the control in the middle: one 280 wide at 32 in a viewport of 340 leaves (340
            // - 280) / 2 = 30, so the bar goes to 2. One wider than the viewport gets a margin of
            // 0 and starts at the left edge. The bar itself limits values outside its range.
            scroll->horizontalScrollBar()->setValue(place.left() -
                                                    std::max(0, shown.width() - place.width()) / 2);
            scroll->verticalScrollBar()->setValue(place.top() -
                                                  std::max(0, shown.height() - place.height()) / 2);
            QApplication::processEvents();
            const QRect seen = controls::InWindow(*form, *control) & shown;
            // The size expected is cut to the viewport in each direction: a control of 400 x 20 in
            // a viewport of 340 x 500 must show 340 x 20.
            EXPECT_EQ(seen.size(), place.size().boundedTo(shown.size()))
                << control->objectName().toStdString() << " " << seen.height() << " of "
                << place.height();
        }
    }
}

TEST_F(SetupFormTest, EveryTextFitsItsControlAndNoControlsOverlap) {
    platform_.screen.available = kRoomy;
    std::unique_ptr<SettingsWindow> form = Open();
    form->show();
    // The vector has the name of the namespace, yet controls:: inside it still works: a name
    // before :: is looked up among namespaces and types, not variables.
    const std::vector<QWidget*> controls = {
        controls::KAMLogFileLabel(*form),   controls::LogPathEdit(*form),
        controls::BrowseButton(*form),      controls::WarningLabel(*form),
        controls::BeWarnedLabel(*form),     controls::RubDaySpinEdit(*form),
        controls::RubPerDayLabel(*form),    controls::ZeroIgnoreLabel(*form),
        controls::InfoLabel1(*form),        controls::VersionLabel(*form),
        controls::InfoLabel2(*form),        controls::SaveButton(*form),
        controls::MirrorCheckBox(*form),    controls::HistoryButton(*form),
        controls::ModemSectionLabel(*form), controls::ModemLabel(*form),
        controls::ModemCombo(*form),        controls::CodeLabel(*form),
        controls::CodeEdit(*form),          controls::IntervalLabel(*form),
        controls::IntervalCombo(*form),     controls::CheckButton(*form),
        controls::CheckResultLabel(*form),  controls::PatternLabel(*form),
        controls::PatternEdit(*form),       controls::StatusLabel(*form)};
    for (QWidget* control : controls) {
        // InWindow gives positions in the window's coordinates. The controls do not all have the
        // same parent, so their own geometry() could not be compared.
        EXPECT_TRUE(form->rect().contains(controls::InWindow(*form, *control)))
            << control->objectName().toStdString();
        if (auto* label = qobject_cast<QLabel*>(control)) {
            // The status line's text changes as the window is used, as after a refused Save; here
            // only its place is checked.
            if (label == controls::StatusLabel(*form)) continue;
            // Measures the text with its own line breaks and no wrapping, so a label that cuts off
            // a line or a word is found.
            const QSize needed = label->fontMetrics().size(0, label->text());
            EXPECT_GE(label->width(), needed.width()) << label->objectName().toStdString();
            EXPECT_GE(label->height(), needed.height()) << label->objectName().toStdString();
        }
    }
    // Each pair is compared once, j starting after i: 26 controls make 325 pairs. Rectangles that
    // merely touch do not count as overlapping.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(controls::InWindow(*form, *controls[i])
                             .intersects(controls::InWindow(*form, *controls[j])))
                << controls[i]->objectName().toStdString() << " overlaps "
                << controls[j]->objectName().toStdString();
        }
    }
}

// The first controls at the places they always had, relative to each other, whether the
// added block is beside them or below.
TEST_F(SetupFormTest, TheFirstControlsKeepTheirPlacesRelativeToEachOther) {
    for (const ScreenArea area : {kRoomy, ScreenArea{0, 0, 360, 720}}) {
        SCOPED_TRACE(area.width);
        platform_.screen.available = area;
        // The window is not shown here, so the places must be right once Open has returned.
        std::unique_ptr<SettingsWindow> form = Open();
        // The first label belongs at 8,8 within its block, so this is the block's corner. A block
        // moved as a whole passes: with the label at 20,8 the corner is 12,0 and the path box is
        // expected at 44,48.
        const QPoint origin = controls::KAMLogFileLabel(*form)->pos() - QPoint(8, 8);
        const struct {
            QWidget* control;
            QPoint at;
        } places[] = {
            {controls::LogPathEdit(*form), {32, 48}},
            {controls::BrowseButton(*form), {328, 48}},
            {controls::WarningLabel(*form), {32, 112}},
            {controls::BeWarnedLabel(*form), {176, 144}},
            {controls::RubDaySpinEdit(*form), {32, 200}},
            {controls::RubPerDayLabel(*form), {176, 207}},
            {controls::ZeroIgnoreLabel(*form), {178, 231}},
            {controls::InfoLabel1(*form), {32, 296}},
            {controls::VersionLabel(*form), {32, 328}},
            {controls::InfoLabel2(*form), {32, 360}},
        };
        for (const auto& p : places) {
            EXPECT_EQ(p.control->pos() - origin, p.at) << p.control->objectName().toStdString();
        }
        EXPECT_EQ(controls::LogPathEdit(*form)->size(), QSize(280, 23));
        EXPECT_EQ(controls::BrowseButton(*form)->size(), QSize(120, 32));
        EXPECT_EQ(controls::RubDaySpinEdit(*form)->size(), QSize(122, 72));
    }
}

// Tab goes as the window is read: the first block top to bottom, a row left to right, then
// the added block, Save last; then round again.
TEST_F(SetupFormTest, TabGoesTopToBottomAndLeftToRightWithSaveLast) {
    for (const ScreenArea area : {kRoomy, ScreenArea{0, 0, 360, 720}}) {
        SCOPED_TRACE(area.width);
        platform_.screen.available = area;
        std::unique_ptr<SettingsWindow> form = Open();
        const std::vector<QWidget*> expected = {
            controls::LogPathEdit(*form),    controls::BrowseButton(*form),
            controls::RubDaySpinEdit(*form), controls::HistoryButton(*form),
            controls::MirrorCheckBox(*form), controls::ModemCombo(*form),
            controls::CodeEdit(*form),       controls::IntervalCombo(*form),
            controls::CheckButton(*form),    controls::PatternEdit(*form),
            controls::SaveButton(*form)};
        // The focus chain also runs through helpers inside the controls, such as the spin box's
        // own line edit; this list keeps them out of the order.
        const QList<QWidget*> own = controls::All(*form);
        std::vector<QWidget*> order;
        QWidget* widget = controls::LogPathEdit(*form);
        // The chain is a ring, so the walk starts at the path box and stops on coming back to it.
        do {
            if (own.contains(widget) && (widget->focusPolicy() & Qt::TabFocus)) {
                order.push_back(widget);
            }
            widget = widget->nextInFocusChain();
        } while (widget != controls::LogPathEdit(*form));
        EXPECT_EQ(order, expected);
        // Within a block each one is to the right of the one before on its row, or below it.
        const QWidget* content = controls::Content(*form);
        // The corner of the added block. Controls up to 8 higher still belong to it, as those on
        // one row need not start at the same height: with the corner at 500,50 a control at 500,44
        // counts, 44 being at least 42.
        const QPoint added = controls::MirrorCheckBox(*form)->pos();
        // Stops before the last one: Save lies outside the content and is already checked by the
        // expected order.
        for (std::size_t i = 1; i + 1 < order.size(); ++i) {
            const QRect before = order[i - 1]->geometry();
            const QRect now = order[i]->geometry();
            const bool sameBlock = (before.left() >= added.x() && before.top() >= added.y() - 8) ==
                                   (now.left() >= added.x() && now.top() >= added.y() - 8);
            // A step from one block to the other may go up or to the left, so it is not judged.
            // The parent is checked because geometry() compares only between children of the same
            // widget.
            if (!sameBlock || order[i - 1]->parentWidget() != content) continue;
            // On one row means the heights overlap. The path box spans 48 to 70 and "Найти ..." 48
            // to 79, so they share a row and 328 must be right of 311. The budget field starts at
            // 200, below 79, and so is judged by height.
            const bool sameRow = now.top() < before.bottom() && before.top() < now.bottom();
            EXPECT_TRUE(sameRow ? now.left() > before.right() : now.top() > before.top())
                << order[i]->objectName().toStdString() << " after "
                << order[i - 1]->objectName().toStdString();
        }
    }
}

// Space and Enter press every button, as a click does.
TEST_F(SetupFormTest, SpaceAndEnterPressEveryButton) {
    std::unique_ptr<SettingsWindow> form = Open();
    form->show();
    // The keys go to the control with the focus, so the window must be up first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (QPushButton* button : {controls::BrowseButton(*form), controls::HistoryButton(*form),
                                controls::CheckButton(*form), controls::SaveButton(*form)}) {
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(button->objectName().toStdString() + " " + std::to_string(key));
            // Counted afresh for each key, so a key that does nothing is not covered by the click
            // of another.
            int clicks = 0;
            const QMetaObject::Connection counting =
                QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
            // "Найти ..." opens the file dialog: it is answered at once.
            QTimer::singleShot(0, form.get(), [&] {
                // Queued for each of the buttons; with the others the dialog is not up and this
                // does nothing. Without it the key press on "Найти ..." would never return.
                if (controls::LogFileOpenDialog(*form)->isVisible()) {
                    controls::LogFileOpenDialog(*form)->reject();
                }
            });
            button->setFocus();
            // Nothing stored: Save refuses and the window stays.
            const std::optional<int> ended = Ending([&] { QTest::keyClick(button, key); });
            // The handler refers to the local counter and must not outlive this round.
            QObject::disconnect(counting);
            EXPECT_FALSE(ended.has_value());
            // Exactly one: a key click is a press and a release, and acting on both would open the
            // dialog or save twice.
            EXPECT_EQ(clicks, 1);
        }
    }
}

TEST_F(SetupFormTest, ThePathsTooltipSaysItIsTheLogTheDialerProgramKamWrites) {
    std::unique_ptr<SettingsWindow> form = Open();
    // The casts give the list a single element type, which a line edit and a label do not share by
    // themselves. Two fragments are looked for, so the rest of the wording is free to change.
    for (const QWidget* control : {static_cast<QWidget*>(controls::LogPathEdit(*form)),
                                   static_cast<QWidget*>(controls::KAMLogFileLabel(*form))}) {
        const QString tip = control->toolTip();
        EXPECT_TRUE(tip.contains(QString::fromUtf8("программа дозвона KAM"))) << tip.toStdString();
        EXPECT_TRUE(tip.contains(QString::fromUtf8("пишет"))) << tip.toStdString();
    }
}

}  // namespace
}  // namespace ledgerix
