#pragma once

#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "ui/notification_controls.h"
#include "ui/window_scale.h"

namespace ledgerix {

class Application;

// The notification window: the splash at start, then one window per balance change. The
// shell creates it through Application::CreateForm, fills it from a NotificationModel, shows
// it and destroys it; the window keeps no state of its own and writes none.
class NotificationWindow : public QWidget {
    Q_OBJECT

  public:
    // The inner border: what a control aligned to the window keeps free along each edge, at
    // 96 dpi (the window's scale takes it to the screen's).
    static constexpr int kBorderWidth = 5;

    explicit NotificationWindow(Application& application);
    // Laid out for `scale` rather than the screen's, its fonts sized in pixels for that DPI:
    // a window drawn into an image for a surface of another scale (a Wayland layer surface).
    NotificationWindow(Application& application, const WindowScale& scale);
    ~NotificationWindow() override;

    // Creation handler: the window over the bottom third of the screen, empty caption.
    void FormCreate();
    // StartInitTimer's event and CloseButton's click: both close the window.
    void StartInitTimerTimer();
    void CloseButtonClick();

    // The screen's scale when the window was made: its geometry, and the slide's steps.
    const WindowScale& Scale() const { return scale_; }

    AutoSizeLabel* BalanceLabel;
    AutoSizeLabel* BalanceChangeInfoLabel;
    AutoSizeLabel* DateLabel;
    BudgetBar* RubDayProgressBar;
    BevelPanel* InfoPanel;
    QPushButton* CloseButton;
    QTimer* StartInitTimer;

  private:
    NotificationWindow(Application& application, const WindowScale& scale, bool ownFont);

    Application& application_;
    const WindowScale scale_;
};

}  // namespace ledgerix
