/*
 * Finds the widgets of a settings window by object name, so that a test can drive and measure them
 * without the window class exposing them. Each named accessor passes its type and name to Find,
 * which looks among the window's direct children and then among those of the scrolling content
 * that Content returns. A failed lookup ends the whole test process, so callers use the pointers
 * without a null check. The pointers stay owned by the window and are good only while it lives.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QSpinBox>
#include <QString>
#include <QWidget>
#include <cstdlib>

// The settings window's controls, found by the object names they are known by.
namespace ledgerix::controls {

// The part of the window that scrolls, where every control is but Save and the status line.
inline QWidget* Content(const QWidget& window) {
    // Without a find option Qt searches the whole tree below the window, so the content is found
    // however deep the scrolling area nests it.
    auto* content = window.findChild<QWidget*>(QStringLiteral("SettingsContent"));
    // ADD_FAILURE records the failure but does not stop the test, and a helper that returns a
    // pointer cannot use ASSERT. The abort keeps callers from going on with a null pointer.
    if (content == nullptr) {
        ADD_FAILURE() << "the settings window has no scrolling content";
        std::abort();
    }
    return content;
}

// The type counts as well as the name: findChild passes over a widget of the right name that is
// not a Control, and the lookup then fails as if there were none.
template <typename Control>
Control* Find(const QWidget& window, const char* name) {
    // Direct children only, so that a widget deep inside one of Qt's own composite widgets cannot
    // be taken for the window's control.
    auto* control =
        window.findChild<Control*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    if (control == nullptr) {
        // Reached for controls that scroll. Content aborts by itself if there is no scrolling
        // part, so its result needs no check here.
        control = Content(window)->findChild<Control*>(QString::fromLatin1(name),
                                                       Qt::FindDirectChildrenOnly);
    }
    if (control == nullptr) {
        ADD_FAILURE() << "the settings window has no control " << name;
        std::abort();
    }
    return control;
}

// The window's own controls, without the parts Qt's widgets are made of: the window's
// children and the scrolling content's.
inline QList<QWidget*> All(const QWidget& window) {
    // The window's own children come first and the content's after them. Containers that are
    // direct children are in the list too, not just controls that take input.
    QList<QWidget*> all = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    all.append(Content(window)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    return all;
}

// A control's place in the window's coordinates, wherever the scrolling put it.
inline QRect InWindow(const QWidget& window, const QWidget& control) {
    // mapTo needs the window to be an ancestor of the control. The size is the control's full one,
    // not cut to what is visible, so the rectangle can lie partly or wholly outside the window.
    return {control.mapTo(&window, QPoint(0, 0)), control.size()};
}

inline QLabel* KAMLogFileLabel(const QWidget& window) {
    return Find<QLabel>(window, "KAMLogFileLabel");
}
// Object names are matched with case: this one and the file dialog's begin with a small letter,
// unlike the function names.
inline QLineEdit* LogPathEdit(const QWidget& window) {
    return Find<QLineEdit>(window, "logPathEdit");
}
inline QPushButton* BrowseButton(const QWidget& window) {
    return Find<QPushButton>(window, "BrowseButton");
}
inline QLabel* WarningLabel(const QWidget& window) {
    return Find<QLabel>(window, "WarningLabel");
}
inline QLabel* BeWarnedLabel(const QWidget& window) {
    return Find<QLabel>(window, "BeWarnedLabel");
}
inline QSpinBox* RubDaySpinEdit(const QWidget& window) {
    return Find<QSpinBox>(window, "RubDaySpinEdit");
}
inline QLabel* RubPerDayLabel(const QWidget& window) {
    return Find<QLabel>(window, "RubPerDayLabel");
}
inline QLabel* ZeroIgnoreLabel(const QWidget& window) {
    return Find<QLabel>(window, "ZeroIgnoreLabel");
}
inline QCheckBox* MirrorCheckBox(const QWidget& window) {
    return Find<QCheckBox>(window, "MirrorCheckBox");
}
inline QLabel* InfoLabel1(const QWidget& window) {
    return Find<QLabel>(window, "InfoLabel1");
}
inline QLabel* VersionLabel(const QWidget& window) {
    return Find<QLabel>(window, "VersionLabel");
}
inline QLabel* InfoLabel2(const QWidget& window) {
    return Find<QLabel>(window, "InfoLabel2");
}
inline QPushButton* SaveButton(const QWidget& window) {
    return Find<QPushButton>(window, "SaveButton");
}
inline QPushButton* HistoryButton(const QWidget& window) {
    return Find<QPushButton>(window, "HistoryButton");
}
// The dialog has to exist already as a child of the window. Asked for earlier, this ends the test
// process like any other missing control.
inline QFileDialog* LogFileOpenDialog(const QWidget& window) {
    return Find<QFileDialog>(window, "logFileOpenDialog");
}
inline QLabel* StatusLabel(const QWidget& window) {
    return Find<QLabel>(window, "StatusLabel");
}
inline QLabel* ModemSectionLabel(const QWidget& window) {
    return Find<QLabel>(window, "ModemSectionLabel");
}
inline QLabel* ModemLabel(const QWidget& window) {
    return Find<QLabel>(window, "ModemLabel");
}
inline QComboBox* ModemCombo(const QWidget& window) {
    return Find<QComboBox>(window, "ModemCombo");
}
inline QLabel* CodeLabel(const QWidget& window) {
    return Find<QLabel>(window, "CodeLabel");
}
inline QLineEdit* CodeEdit(const QWidget& window) {
    return Find<QLineEdit>(window, "CodeEdit");
}
inline QLabel* IntervalLabel(const QWidget& window) {
    return Find<QLabel>(window, "IntervalLabel");
}
inline QComboBox* IntervalCombo(const QWidget& window) {
    return Find<QComboBox>(window, "IntervalCombo");
}
inline QPushButton* CheckButton(const QWidget& window) {
    return Find<QPushButton>(window, "CheckButton");
}
inline QLabel* CheckResultLabel(const QWidget& window) {
    return Find<QLabel>(window, "CheckResultLabel");
}
inline QLabel* PatternLabel(const QWidget& window) {
    return Find<QLabel>(window, "PatternLabel");
}
inline QLineEdit* PatternEdit(const QWidget& window) {
    return Find<QLineEdit>(window, "PatternEdit");
}

}  // namespace ledgerix::controls
