#pragma once

#include <cstdint>
#include <functional>

#include "core/notification_model.h"
#include "core/ui_scale.h"

namespace ledgerix {

// What a band shows: the splash (the name and version, with "Закрыть"), a change's
// notification from its model, or the same notification with the payment warning over it.
struct NotificationFace {
    enum class Kind { Splash, Change, Warning };
    Kind kind = Kind::Splash;
    NotificationModel model;  // Change and Warning
};

// Where the notification cycle shows the splash and the notifications: a band over the bottom
// third of the screen, above the other windows, that never takes the keyboard. The cycle tells
// it what to show, where its top goes and when it goes; none of these calls runs the event
// loop again, and each returns at once (what is drawn reaches the screen from the loop).
// Implementations: an X11 override-redirect window, a layer surface of the Wayland compositor.
class NotificationSurface {
  public:
    virtual ~NotificationSurface() = default;

    // A fresh band with this face, its top a third of the screen's height above the bottom.
    virtual void Show(const NotificationFace& face) = 0;
    // The band that is up shows another face (the payment warning put over it or taken off).
    virtual void Change(const NotificationFace& face) = 0;
    // The band's top goes to `top`, in the screen's pixels: what falls below the screen's
    // bottom edge is not seen.
    virtual void Move(std::int32_t top) = 0;
    // The band goes; nothing is up until the next Show.
    virtual void Destroy() = 0;

    // Whether a band is up.
    virtual bool Shown() const = 0;
    // The top of the band that is up (the screen's height when none is).
    virtual std::int32_t Top() const = 0;
    // The height of the screen the band is on, or the next one goes on.
    virtual std::int32_t ScreenHeight() const = 0;
    // The scale of that screen, which the slide's steps follow.
    virtual UiScale Scale() const = 0;

    // What "Закрыть" clicked or tapped on the splash calls, from the loop, once the click's
    // own event is over.
    virtual void SetCloseTapped(std::function<void()> handler) = 0;
};

}  // namespace ledgerix
