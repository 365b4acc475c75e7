#pragma once

#include <QPushButton>
#include <QWidget>

#include "ui/notification_controls.h"
#include "ui/notification_surface.h"
#include "ui/window_scale.h"

namespace ledgerix {

struct Services;

// The band's widgets: the splash at start, then one window per balance change. Made over the
// bottom third of the services' screen, filled from a NotificationFace (FillNotificationWindow),
// and destroyed after its one use; it keeps no state of its own and writes none. The X11
// surface shows it as a window of its own; another surface may draw it into an image.
class NotificationWindow : public QWidget {
    Q_OBJECT

  public:
    // The inner border: what a control aligned to the window keeps free along each edge, at
    // 96 dpi (the window's scale takes it to the screen's).
    static constexpr int kBorderWidth = 5;

    // Over the bottom third of the screen, its title empty, not shown yet.
    explicit NotificationWindow(const Services& services);
    // Laid out for `scale` rather than the screen's, its fonts sized in pixels for that DPI,
    // and placed nowhere: a band drawn into an image for a surface of another scale (a Wayland
    // layer surface at its output's).
    NotificationWindow(const Services& services, const WindowScale& scale);
    ~NotificationWindow() override;

    // The screen's scale when the window was made: its geometry, and the slide's steps.
    const WindowScale& Scale() const { return scale_; }

    AutoSizeLabel* balanceLabel() const { return balanceLabel_; }
    AutoSizeLabel* changeLabel() const { return changeLabel_; }
    AutoSizeLabel* dateLabel() const { return dateLabel_; }
    BudgetBar* budgetBar() const { return budgetBar_; }
    BevelPanel* infoPanel() const { return infoPanel_; }
    QPushButton* closeButton() const { return closeButton_; }

  private:
    NotificationWindow(const Services& services, const WindowScale& scale, bool ownScale);

    const WindowScale scale_;
    AutoSizeLabel* balanceLabel_;
    AutoSizeLabel* changeLabel_;
    AutoSizeLabel* dateLabel_;
    BudgetBar* budgetBar_;
    BevelPanel* infoPanel_;
    QPushButton* closeButton_;
};

// Shows `face` in the window's widgets: the splash's panel with the name and version and
// "Закрыть"; a change's three lines and the budget bar; or the same with the payment warning's
// panel over them all. Every surface fills its band through this.
void FillNotificationWindow(NotificationWindow& window, const NotificationFace& face);

}  // namespace ledgerix
