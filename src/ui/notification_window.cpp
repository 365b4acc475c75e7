#include "ui/notification_window.h"

#include <QFont>
#include <algorithm>
#include <cmath>

#include "platform/screen.h"
#include "ui/application.h"

namespace ledgerix {

namespace {

// Above other windows, never taking the keyboard focus, no taskbar entry, no frame. The
// window manager is bypassed so that the window sits exactly where it is put.
constexpr Qt::WindowFlags kWindowFlags = Qt::Tool | Qt::FramelessWindowHint |
                                         Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                                         Qt::X11BypassWindowManagerHint;

}  // namespace

NotificationWindow::NotificationWindow(Application& application)
    : NotificationWindow(application, WindowScale::OfScreen(application.services()), false) {}

NotificationWindow::NotificationWindow(Application& application, const WindowScale& scale)
    : NotificationWindow(application, scale, true) {}

NotificationWindow::NotificationWindow(Application& application, const WindowScale& scale,
                                       bool ownFont)
    : QWidget(nullptr, kWindowFlags), application_(application), scale_(scale) {
    if (ownFont) {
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
    setWindowTitle(QString::fromUtf8("Баланс"));

    BalanceLabel = new AutoSizeLabel("Баланс:", this);
    BalanceLabel->move(scale_.Point(8, 16));
    BalanceChangeInfoLabel = new AutoSizeLabel("Изменение баланса:", this);
    BalanceChangeInfoLabel->move(scale_.Point(8, 48));
    DateLabel = new AutoSizeLabel("Дата действия платежа:", this);
    DateLabel->move(scale_.Point(8, 80));

    RubDayProgressBar = new BudgetBar(this);
    RubDayProgressBar->setGeometry(scale_.Rect(8, 112, 464, 17));
    RubDayProgressBar->setVisible(false);

    InfoPanel = new BevelPanel(this, scale_.Px(kBorderWidth), scale_.Px(1));
    InfoPanel->setGeometry(scale_.Rect(168, 136, 286, 166));
    InfoPanel->setVisible(false);

    CloseButton = new QPushButton(QString::fromUtf8("Закрыть"), InfoPanel);
    CloseButton->setFocusPolicy(Qt::NoFocus);
    CloseButton->setGeometry(scale_.Rect(6, 6, 61, 23));
    CloseButton->resize(CloseButton->sizeHint().expandedTo(scale_.Size(61, 23)));
    connect(CloseButton, &QPushButton::clicked, this, &NotificationWindow::CloseButtonClick);

    StartInitTimer = new QTimer(this);
    StartInitTimer->setInterval(3000);
    StartInitTimer->setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5 % early
    connect(StartInitTimer, &QTimer::timeout, this, &NotificationWindow::StartInitTimerTimer);
}

NotificationWindow::~NotificationWindow() = default;

void NotificationWindow::FormCreate() {
    setWindowTitle(QString());
    move(0, y());
    const Screen& screen = *application_.services().screen;
    const int screenHeight = screen.Height();
    move(x(), screenHeight - screenHeight / 3);
    resize(screen.Width(), height());
    resize(width(), screen.Height() / 3);
}

void NotificationWindow::StartInitTimerTimer() {
    application_.Close(this);
}

void NotificationWindow::CloseButtonClick() {
    application_.Close(this);
}

}  // namespace ledgerix
