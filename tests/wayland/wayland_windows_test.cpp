// The settings and history windows as ordinary windows of Qt's own Wayland platform, on an
// output of scale 2 (wayland_session.sh, sway): they keep their size in the output's logical
// pixels, the size they have at 96 dpi, and Qt draws them at the output's scale, so what the
// compositor shows of them is Qt's pixels one for one (sharp, not blown up).

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/fakes/fake_platform.h"
#include "platform/qt/qt_screen.h"
#include "registry/hive.h"
#include "ui/application.h"
#include "ui/history_window.h"
#include "ui/settings_window.h"
#include "wayland_test_support.h"

namespace ledgerix::testing {
namespace {

constexpr int kScale = 2;

struct Session {
    Session() {
        // Room for the settings window's 759 logical pixels at scale 2.
        Sway("output HEADLESS-1 mode 2560x1600 scale 2");
        Sway("for_window [app_id=\".*\"] floating enable");
        services = platform.services;
        services.screen = &screen;
        application = std::make_unique<Application>(argc, argv, services);
    }
    fakes::FakePlatform platform;
    QtScreen screen;
    Services services;
    int argc = 1;
    char name[32] = "ledgerix_wayland_windows_tests";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<Application> application;
};

Session& TheSession() {
    static Session session;
    return session;
}

// The window's place in sway's tree (logical pixels), found by its title.
QRect PlaceOf(const QString& title) {
    QRect place;
    std::vector<QJsonObject> pending{SwayTree()};
    while (!pending.empty()) {
        const QJsonObject node = pending.back();
        pending.pop_back();
        if (node.contains("pid") && node.value("name").toString() == title) {
            const QJsonObject r = node.value("rect").toObject();
            place = QRect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
                          r.value("height").toInt());
        }
        for (const char* children : {"nodes", "floating_nodes"}) {
            for (const QJsonValue& child : node.value(children).toArray()) {
                pending.push_back(child.toObject());
            }
        }
    }
    return place;
}

void ExpectSharpAndRightSized(QWidget& window, const QSize& at96) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    EXPECT_EQ(window.size(), at96) << "not the size of its 96-dpi layout in logical pixels";
    EXPECT_EQ(window.devicePixelRatioF(), kScale) << "not drawn at the output's scale";
    QRect place;
    ASSERT_TRUE(RunUntil([&] {
        place = PlaceOf(window.windowTitle());
        return place.size() == window.size();
    })) << "the compositor has it at "
        << place.width() << "x" << place.height();
    // Its texts as Qt drew them, one for one on the screen (a field or a button may show the
    // focus there that an image drawn apart does not).
    std::vector<QRect> texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        texts.push_back(
            QRect(label->mapTo(&window, QPoint(0, 0)) * kScale, label->size() * kScale));
    }
    ASSERT_FALSE(texts.empty());
    const QImage drawn = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(drawn.size(), window.size() * kScale);
    const QRect pixels(place.topLeft() * kScale, place.size() * kScale);
    const auto same = [&](const QImage& shown) {
        for (const QRect& text : texts) {
            if (shown.copy(text) != drawn.copy(text)) return false;
        }
        return true;
    };
    QImage shown;
    RunUntil([&] {
        shown = Screenshot().copy(pixels);
        return same(shown);
    });
    EXPECT_TRUE(same(shown)) << "the screen does not show Qt's pixels one for one";
}

TEST(WaylandWindowsTest, TheSettingsWindowIsSharpAndRightSizedAtScale2) {
    Application& app = *TheSession().application;
    SettingsWindow form(app, registry::HivePath());
    form.Fill();
    // Its size is its own (it fits the screen's room): kept, in logical pixels, on the screen.
    const QSize at96 = form.size();
    ExpectSharpAndRightSized(form, at96);
}

TEST(WaylandWindowsTest, TheHistoryWindowIsSharpAndRightSizedAtScale2) {
    Application& app = *TheSession().application;
    HistoryWindow form(app, registry::HivePath());
    form.Start();
    const QSize at96 = form.size();
    ExpectSharpAndRightSized(form, at96);
}

}  // namespace
}  // namespace ledgerix::testing
