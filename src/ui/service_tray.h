#pragma once

#include <QMenu>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <string>

#include "core/service_state.h"
#include "platform/datetime.h"

class QAction;

namespace ledgerix {

// The service's icon in the desktop's tray while it runs: the program's icon, the state as
// its tooltip (TrayText, core/tray_text.h) and a menu. "История" and "Настройки" start this
// program again as a process of its own (`/history`, and with no argument: the settings
// window), "Выход" calls `quit`. Qt shows it as a StatusNotifierItem over D-Bus where a
// watcher with a host is on the session bus, else in the X11 system tray.
class ServiceTray : public QObject {
  public:
    // The icon, not shown yet, where the desktop has a tray; none where it has not.
    static std::unique_ptr<ServiceTray> WhereTheDesktopHasOne(const Services& services,
                                                              std::function<void()> quit);

    // The icon, not shown yet. `services` gives this program's path.
    ServiceTray(const Services& services, std::function<void()> quit);
    ~ServiceTray() override;
    ServiceTray(const ServiceTray&) = delete;
    ServiceTray& operator=(const ServiceTray&) = delete;

    void Show();
    // The tooltip made for the state as it stands at the local moment `now`; the icon's is
    // set only when it differs.
    void Follow(const ServiceState& state, DateTime now);

    QString ToolTip() const { return icon_.toolTip(); }
    QAction* HistoryAction() const { return history_; }
    QAction* SettingsAction() const { return settings_; }
    QAction* QuitAction() const { return quit_; }

  private:
    void StartProgram(const QStringList& arguments) const;

    const Services& services_;
    std::function<void()> quitService_;
    QMenu menu_;
    QSystemTrayIcon icon_;
    QAction* history_ = nullptr;
    QAction* settings_ = nullptr;
    QAction* quit_ = nullptr;
    std::string text_;  // the tooltip as last made
};

// The tray icon from the moment the desktop has a tray: at once when it has one at the start,
// else as soon as a StatusNotifierWatcher with a host comes onto the session bus (a panel that
// starts after the service at login). It learns of that from the bus's own signals: nothing is
// asked on a timer. `ready` gets the icon once it is made.
class ServiceTrayKeeper : public QObject {
    Q_OBJECT

  public:
    ServiceTrayKeeper(const Services& services, std::function<void()> quit,
                      std::function<void(ServiceTray&)> ready);
    ~ServiceTrayKeeper() override;
    ServiceTrayKeeper(const ServiceTrayKeeper&) = delete;
    ServiceTrayKeeper& operator=(const ServiceTrayKeeper&) = delete;

    ServiceTray* Tray() const { return tray_.get(); }

  public slots:
    void LookAgain();

  private:
    void Make();

    const Services& services_;
    std::function<void()> quit_;
    std::function<void(ServiceTray&)> ready_;
    std::unique_ptr<ServiceTray> tray_;
    QObject* waiting_ = nullptr;  // what tells of a watcher or host coming, while none is
};

}  // namespace ledgerix
