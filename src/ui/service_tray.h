#pragma once

#include <QMenu>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/datetime.h"
#include "core/service_state.h"

class QAction;
class QDBusMessage;

namespace ledgerix {

class BusQuestion;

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
    void Follow(const ServiceState& state, DaysSince1899 now);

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

// The tray icon from the moment the desktop has a tray: as soon as the session bus's
// StatusNotifierWatcher says that it has a host (at the start, or when a panel starts after
// the service at login), or at the start where the X11 system tray is there and the bus has
// no watcher or one that answers. It learns of a watcher or host coming from the bus's own
// signals: nothing is asked on a timer. The watcher is only ever asked without waiting, one
// question at a time however many signals come; Qt's own tray, whose questions block, is
// asked after the watcher answered, once for each watcher that comes. `ready` gets the icon
// once it is made.
class ServiceTrayKeeper : public QObject {
    Q_OBJECT

  public:
    ServiceTrayKeeper(const Services& services, std::function<void()> quit,
                      std::function<void(ServiceTray&)> ready);
    ~ServiceTrayKeeper() override;
    ServiceTrayKeeper(const ServiceTrayKeeper&) = delete;
    ServiceTrayKeeper& operator=(const ServiceTrayKeeper&) = delete;

    ServiceTray* Tray() const { return tray_.get(); }

  private slots:
    void HostRegistered(const QDBusMessage& signal);

  private:
    void Answered(const QDBusMessage& reply);
    void Make(const QString& watcher);
    void StopWaiting();

    const Services& services_;
    std::function<void()> quit_;
    std::function<void(ServiceTray&)> ready_;
    std::unique_ptr<ServiceTray> tray_;
    bool x11Tray_ = false;
    BusQuestion* question_ = nullptr;  // whether the watcher has a host
    QObject* waiting_ = nullptr;       // what tells of a watcher coming, while no icon is
    std::optional<QString> qtAsked_;   // the watcher Qt was last asked about ("": none)
};

}  // namespace ledgerix
