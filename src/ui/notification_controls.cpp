/*
 * Small widgets that take captions as UTF-8 std::string and positions as 64-bit numbers, and turn
 * them into Qt's own types. The panel can also cover its parent, following the parent's resizes
 * through an event filter.
 */
#include "ui/notification_controls.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

namespace ledgerix {

AutoSizeLabel::AutoSizeLabel(const std::string& caption, QWidget* parent) : QLabel(parent) {
    // Plain text keeps a caption containing markup characters from being rendered as rich text.
    setTextFormat(Qt::PlainText);
    SetCaption(caption);
}

void AutoSizeLabel::SetCaption(const std::string& caption) {
    setText(QString::fromStdString(caption));
    adjustSize();
}

std::string AutoSizeLabel::Caption() const {
    return text().toStdString();
}

BevelPanel::BevelPanel(QWidget* parent, int parentInnerBorder, int lineWidth)
    : QFrame(parent), parentInnerBorder_(parentInnerBorder) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(lineWidth);
    setAutoFillBackground(true);
}

void BevelPanel::SetCaption(const std::string& caption) {
    caption_ = QString::fromStdString(caption);
    update();
}

std::string BevelPanel::Caption() const {
    return caption_.toStdString();
}

void BevelPanel::FillParent() {
    // The filter is installed on the first call only; later calls just fit the panel again.
    if (!fillsParent_ && parentWidget() != nullptr) parentWidget()->installEventFilter(this);
    fillsParent_ = true;
    FollowParent();
}

void BevelPanel::FollowParent() {
    if (QWidget* parent = parentWidget()) {
        const int b = parentInnerBorder_;
        // With a border of 2, a 200 x 100 parent gives a 196 x 96 panel at (2, 2).
        setGeometry(parent->rect().adjusted(b, b, -b, -b));
    }
}

bool BevelPanel::eventFilter(QObject* watched, QEvent* event) {
    if (fillsParent_ && watched == parentWidget() && event->type() == QEvent::Resize) {
        FollowParent();
    }
    // The resize is only observed; the base class's result lets the parent handle it as usual.
    return QFrame::eventFilter(watched, event);
}

void BevelPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (caption_.isEmpty()) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, caption_);
}

BudgetBar::BudgetBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

void BudgetBar::SetPosition(std::int64_t position) {
    // Clamped while still 64 bits wide, so the cast cannot overflow: 5000000000 becomes 100, and
    // -20 becomes 0.
    setValue(static_cast<int>(std::clamp<std::int64_t>(position, minimum(), maximum())));
}

}  // namespace ledgerix
