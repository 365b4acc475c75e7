#include "ui/notification_window.h"

#include <QFont>
#include <algorithm>
#include <cmath>

#include "core/notification_texts.h"
#include "core/version.h"
#include "platform/screen.h"
#include "platform/services.h"

namespace ledgerix {

namespace {

// Above other windows, never taking the keyboard focus, no taskbar entry, no frame. The
// window manager is bypassed so that the window sits exactly where it is put.
constexpr Qt::WindowFlags kWindowFlags = Qt::Tool | Qt::FramelessWindowHint |
                                         Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                                         Qt::X11BypassWindowManagerHint;

}  // namespace

NotificationWindow::NotificationWindow(const Services& services)
    : NotificationWindow(services, WindowScale::OfScreen(services), false) {}

NotificationWindow::NotificationWindow(const Services& services, const WindowScale& scale)
    : NotificationWindow(services, scale, true) {}

NotificationWindow::NotificationWindow(const Services& services, const WindowScale& scale,
                                       bool ownScale)
    : QWidget(nullptr, kWindowFlags), scale_(scale) {
    if (ownScale) {
        // The size the toolkit would give the font at that DPI, whatever the screen's.
        QFont own = font();
        if (own.pointSizeF() > 0) {
            own.setPixelSize(
                std::max(1, static_cast<int>(std::lround(own.pointSizeF() * scale.Dpi() / 72.0))));
            setFont(own);
        }
    }
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);

    balanceLabel_ = new AutoSizeLabel("Баланс:", this);
    balanceLabel_->move(scale_.Point(8, 16));
    changeLabel_ = new AutoSizeLabel("Изменение баланса:", this);
    changeLabel_->move(scale_.Point(8, 48));
    dateLabel_ = new AutoSizeLabel("Дата действия платежа:", this);
    dateLabel_->move(scale_.Point(8, 80));

    budgetBar_ = new BudgetBar(this);
    budgetBar_->setGeometry(scale_.Rect(8, 112, 464, 17));
    budgetBar_->setVisible(false);

    infoPanel_ = new BevelPanel(this, scale_.Px(kBorderWidth), scale_.Px(1));
    infoPanel_->setGeometry(scale_.Rect(168, 136, 286, 166));
    infoPanel_->setVisible(false);

    closeButton_ = new QPushButton(QString::fromUtf8("Закрыть"), infoPanel_);
    closeButton_->setFocusPolicy(Qt::NoFocus);
    closeButton_->setGeometry(scale_.Rect(6, 6, 61, 23));
    closeButton_->resize(closeButton_->sizeHint().expandedTo(scale_.Size(61, 23)));

    // The bottom third of the screen, the whole width.
    if (const Screen* screen = services.screen; screen != nullptr && !ownScale) {
        const int height = screen->Height();
        setGeometry(0, height - height / 3, screen->Width(), height / 3);
    }
}

// The controls and the timer are Qt children of the window and go with it.
NotificationWindow::~NotificationWindow() = default;

void FillNotificationWindow(NotificationWindow& window, const NotificationFace& face) {
    BevelPanel& panel = *window.infoPanel();
    if (face.kind == NotificationFace::Kind::Splash) {
        panel.SetCaption(SplashText(kVersion));
        panel.setVisible(true);
        panel.FillParent();
        return;
    }
    const NotificationModel& model = face.model;
    // The share of the day's budget that is left; the bar is shown in every case.
    window.budgetBar()->SetPosition(model.barPosition);
    window.balanceLabel()->SetCaption(model.balanceCaption);
    window.changeLabel()->SetCaption(model.changeCaption);
    window.dateLabel()->SetCaption(model.dateCaption);
    if (face.kind == NotificationFace::Kind::Warning) {
        // The payment-date warning: the panel over the whole window.
        panel.SetCaption(kPaymentWarningText);
        window.budgetBar()->setVisible(false);
        panel.setVisible(true);
        panel.FillParent();
        window.closeButton()->setVisible(false);
        return;
    }
    // The window as it was made; a panel that showed the warning is back to the splash text.
    if (panel.Caption() == kPaymentWarningText) panel.SetCaption(SplashText(kVersion));
    panel.setVisible(false);
    window.budgetBar()->setVisible(true);
}

}  // namespace ledgerix
