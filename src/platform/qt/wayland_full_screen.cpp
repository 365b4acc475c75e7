#include "platform/qt/wayland_full_screen.h"

#include <QSocketNotifier>
#include <QtGlobal>
#include <utility>

#include "platform/wayland/connection.h"
#include "platform/wayland/toplevel_states.h"

namespace ledgerix {

WaylandFullScreen::WaylandFullScreen(std::function<void()> changed) : changed_(std::move(changed)) {
    // libwayland would try "wayland-0" without WAYLAND_DISPLAY.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return;
    connection_ = wayland::Connection::Open({}, true);
    if (!connection_ || connection_->Toplevels() == nullptr) {
        connection_.reset();
        return;
    }
    connection_->Toplevels()->SetChanged([this] {
        if (changed_) changed_();
    });
    notifier_ = new QSocketNotifier(connection_->Descriptor(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &WaylandFullScreen::Readable);
}

WaylandFullScreen::~WaylandFullScreen() = default;

bool WaylandFullScreen::FullScreen() const {
    return connection_ != nullptr && !connection_->Broken() &&
           connection_->Toplevels()->ActiveFullScreen();
}

void WaylandFullScreen::Readable() {
    if (connection_->Pump()) return;
    // The compositor has gone: nothing more to hear from it.
    notifier_->setEnabled(false);
    if (changed_) changed_();
}

}  // namespace ledgerix
