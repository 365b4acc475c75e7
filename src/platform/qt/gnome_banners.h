#pragma once

#include <QObject>
#include <functional>

class QProcess;

namespace ledgerix {

// GNOME's do-not-disturb: org.gnome.desktop.notifications show-banners off, read and followed
// through GSettings with the desktop's own `gsettings` tool: one `get`, and a `monitor` that
// sleeps until the setting changes and then says so on a line. Where the tool or the schema
// is missing, the banners are shown as far as this is concerned.
class GnomeBanners : public QObject {
  public:
    explicit GnomeBanners(std::function<void()> changed);
    ~GnomeBanners() override;
    GnomeBanners(const GnomeBanners&) = delete;
    GnomeBanners& operator=(const GnomeBanners&) = delete;

    bool Hidden() const { return hidden_; }

  private:
    QProcess* Start(const QStringList& arguments);
    void Take(const QByteArray& value);

    std::function<void()> changed_;
    QProcess* monitor_ = nullptr;
    bool hidden_ = false;
};

}  // namespace ledgerix
