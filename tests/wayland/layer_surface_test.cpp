// The notification band as a layer surface, driven through the surface's interface as the
// notification cycle drives it, on a real headless compositor (wayland_session.sh): where it
// sits, what it shows (the compositor's own screenshot against the frame committed), the
// slide's frames, the focus kept by another client, "Закрыть" clicked with a pointer, scales 1
// and 2, a phone's portrait output, and the connection's faults.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/notification_math.h"
#include "core/service_state.h"
#include "platform/fakes/fake_platform.h"
#include "platform/qt/wayland_full_screen.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/protocols.h"
#include "ui/application.h"
#include "ui/desktop_notifications.h"
#include "ui/layer_shell_surface.h"
#include "ui/notification_cycle.h"
#include "ui/notification_window.h"
#include "ui/window_scale.h"
#include "wayland_test_support.h"

namespace ledgerix::testing {
namespace {

constexpr char kFocusApp[] = "ledgerix-test-focus";

fakes::FakePlatform& ThePlatform() {
    static fakes::FakePlatform platform;
    return platform;
}

const Services& TheServices() {
    return ThePlatform().services;
}

Application& TheApplication() {
    static int argc = 1;
    static char name[] = "ledgerix_layer_surface_tests";
    static char* argv[] = {name, nullptr};
    static Application application(argc, argv, ThePlatform().services);
    return application;
}

NotificationFace ChangeFace(const std::string& balance = "Баланс: 1234.5 руб") {
    NotificationFace face;
    face.kind = NotificationFace::Kind::Change;
    face.model.balanceCaption = balance;
    face.model.changeCaption = "Списано: 12.5 руб";
    face.model.dateCaption = "Дата действия платежа: 25.12.2026";
    face.model.barPosition = 76;
    return face;
}

NotificationFace SplashFace() {
    return {};
}

// The surface's output, once the compositor has told it its scale and size.
const wayland::Output* OutputAt(LayerShellSurface& surface, int scale, int logicalHeight) {
    const wayland::Output* found = nullptr;
    RunUntil([&] {
        surface.WaylandConnection().Pump();
        for (const auto& output : surface.WaylandConnection().Outputs()) {
            if (output->scale == scale && output->LogicalHeight() == logicalHeight) {
                found = output.get();
            }
        }
        return found != nullptr;
    });
    return found;
}

// Whether `shot` shows `frame` over its whole width, its bottom rows on the screen's bottom.
bool ShowsAtTheBottom(const QImage& shot, const QImage& frame) {
    if (frame.isNull() || shot.width() != frame.width() || shot.height() < frame.height()) {
        return false;
    }
    return shot.copy(0, shot.height() - frame.height(), frame.width(), frame.height()) == frame;
}

// Every node of sway's tree that is a window (it has a pid), and the focused one.
void Windows(const QJsonObject& node, std::vector<QJsonObject>& found) {
    if (node.contains("pid")) found.push_back(node);
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(children).toArray()) {
            Windows(child.toObject(), found);
        }
    }
}

// Qt's application, for every test (the watches' socket notifiers need its loop).
class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { TheApplication(); }
};
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// A band on a compositor at the scale the test asks for, with the tests' window focused.
class BandTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(client_.Ready()) << "the tests' client did not start";
        scale_ = GetParam();
        ASSERT_TRUE(Sway(QStringLiteral("output HEADLESS-1 scale %1").arg(scale_)));
        surface_ = LayerShellSurface::Open(TheServices());
        ASSERT_NE(surface_, nullptr) << "no layer shell on " << CompositorName();
        ASSERT_NE(OutputAt(*surface_, scale_, 720 / scale_), nullptr)
            << "the output did not come to scale " << scale_;
        height_ = 720 / scale_;
        width_ = 1280 / scale_;
    }

    // The next frame, after `before` were committed.
    bool NextFrame(std::uint64_t before) {
        return RunUntil([&] { return surface_->Frames() > before; });
    }

    TestClient client_{kFocusApp};
    std::unique_ptr<LayerShellSurface> surface_;
    int scale_ = 1;
    int width_ = 0;
    int height_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Scales, BandTest, ::testing::Values(1, 2),
                         [](const auto& info) { return "Scale" + std::to_string(info.param); });

TEST_P(BandTest, SitsAtTheBottomFullWidthAThirdOfTheHeightDrawnAtTheOutputsScale) {
    surface_->Show(ChangeFace());
    ASSERT_TRUE(NextFrame(0));
    EXPECT_TRUE(surface_->Shown());
    EXPECT_EQ(surface_->ScreenHeight(), height_);
    EXPECT_EQ(surface_->Top(), height_ - height_ / 3);
    const wayland::BandGeometry drawn = surface_->Drawn();
    EXPECT_EQ(drawn, wayland::BandGeometryFor(width_, height_ / 3, scale_));
    // One pixel of the frame for each of the screen's: sharp, neither blown up nor shrunk.
    EXPECT_EQ(surface_->LastFrame().size(), QSize(1280, (height_ / 3) * scale_));
    const QImage shot =
        ScreenshotWhen([&](const QImage& s) { return ShowsAtTheBottom(s, surface_->LastFrame()); });
    ASSERT_EQ(shot.size(), QSize(1280, 720));
    EXPECT_TRUE(ShowsAtTheBottom(shot, surface_->LastFrame()))
        << "the screen's bottom third is not the frame committed";
    // Above the band, the screen is not the band's.
    const int bandTop = 720 - surface_->LastFrame().height();
    EXPECT_NE(shot.pixel(640, bandTop - 1), surface_->LastFrame().pixel(640, 0));
}

TEST_P(BandTest, ItsTextsAreThereAtTheSizeOfTheOutputsScale) {
    surface_->Show(ChangeFace());
    ASSERT_TRUE(NextFrame(0));
    const QImage frame = surface_->LastFrame();
    // The three lines, each at its place of the layout, at the output's scale.
    for (const int top : {16, 48, 80}) {
        const QRect line = WindowScale(UiScale(96 * scale_)).Rect(8, top, 300, 16);
        EXPECT_GE(InkRows(frame, line).first, 0) << "no text in the line at " << top;
    }
    // The balance line's text, as high as at 96 dpi times the scale.
    NotificationWindow plain(TheServices(), WindowScale{});
    plain.setGeometry(0, 0, 1280, 240);
    plain.balanceLabel()->SetCaption("Баланс: 1234.5 руб");
    QImage at96(plain.size(), QImage::Format_RGB32);
    plain.render(&at96);
    const auto [top96, bottom96] = InkRows(at96, QRect(8, 16, 300, 16));
    const auto [top, bottom] =
        InkRows(frame, WindowScale(UiScale(96 * scale_)).Rect(8, 16, 300, 16));
    ASSERT_GE(top96, 0);
    EXPECT_NEAR(bottom - top + 1, (bottom96 - top96 + 1) * scale_, scale_ + 1);
    EXPECT_NEAR(top, top96 * scale_, scale_ + 1);
    // Another face, other pixels.
    const std::uint64_t frames = surface_->Frames();
    surface_->Change(ChangeFace("Баланс: -7.25 руб"));
    ASSERT_TRUE(NextFrame(frames));
    EXPECT_NE(surface_->LastFrame(), frame);
}

TEST_P(BandTest, TheSlideShrinksItFrameByFrameAndItGoes) {
    surface_->Show(ChangeFace());
    ASSERT_TRUE(NextFrame(0));
    std::int32_t top = NextSlideTop(surface_->Top(), surface_->ScreenHeight(), surface_->Scale());
    int steps = 0;
    while (top < surface_->ScreenHeight()) {
        const std::uint64_t frames = surface_->Frames();
        surface_->Move(top);
        ASSERT_TRUE(NextFrame(frames)) << "no frame for the top " << top;
        EXPECT_EQ(surface_->Frames(), frames + 1) << "more than one frame for the top " << top;
        EXPECT_EQ(surface_->Top(), top);
        EXPECT_EQ(surface_->Drawn().height, height_ - top);
        EXPECT_EQ(surface_->LastFrame().height(), (height_ - top) * scale_);
        const QImage shot = ScreenshotWhen(
            [&](const QImage& s) { return ShowsAtTheBottom(s, surface_->LastFrame()); });
        EXPECT_TRUE(ShowsAtTheBottom(shot, surface_->LastFrame())) << "top " << top;
        top = NextSlideTop(top, surface_->ScreenHeight(), surface_->Scale());
        ++steps;
    }
    EXPECT_GE(steps, 1);
    // A few buffers did for all the frames.
    EXPECT_LE(surface_->BuffersMade(), 3u);
    const QImage last = surface_->LastFrame();
    surface_->Destroy();
    EXPECT_FALSE(surface_->Shown());
    EXPECT_EQ(surface_->Top(), surface_->ScreenHeight());
    const QImage gone = ScreenshotWhen([&](const QImage& s) { return !ShowsAtTheBottom(s, last); });
    EXPECT_FALSE(ShowsAtTheBottom(gone, last)) << "the band stayed on the screen";
}

TEST_P(BandTest, CloseClickedOnTheSplashIsTold) {
    int closes = 0;
    surface_->SetCloseTapped([&] { ++closes; });
    surface_->Show(SplashFace());
    ASSERT_TRUE(NextFrame(0));
    ScreenshotWhen([&](const QImage& s) { return ShowsAtTheBottom(s, surface_->LastFrame()); });
    // "Закрыть" sits at 6, 6 of the panel, which fills the window inside its 5-pixel border.
    const int top = surface_->Top();
    // Elsewhere on the band: nothing.
    ASSERT_TRUE(client_.Click(width_ / 2, top + 60, width_, height_));
    RunUntil([&] { return closes > 0; }, 500);
    EXPECT_EQ(closes, 0);
    ASSERT_TRUE(client_.Click(5 + 6 + 20, top + 5 + 6 + 10, width_, height_));
    EXPECT_TRUE(RunUntil([&] { return closes == 1; })) << "the click on \"Закрыть\" was not told";
    // A notification has no "Закрыть".
    surface_->Show(ChangeFace());
    ASSERT_TRUE(NextFrame(0));
    ASSERT_TRUE(client_.Click(5 + 6 + 20, top + 5 + 6 + 10, width_, height_));
    RunUntil([&] { return closes > 1; }, 500);
    EXPECT_EQ(closes, 1);
}

TEST_P(BandTest, AnotherWindowKeepsTheFocusAndItsSizeAndNoWindowIsAdded) {
    const auto windows = [] {
        std::vector<QJsonObject> found;
        Windows(SwayTree(), found);
        return found;
    };
    ASSERT_TRUE(RunUntil([&] {
        const auto now = windows();
        return now.size() == 1 && now[0].value("focused").toBool();
    })) << "the tests' window did not get the focus";
    const QJsonObject before = windows().front();
    ASSERT_EQ(before.value("app_id").toString(), kFocusApp);
    const auto check = [&](const char* when) {
        const auto now = windows();
        ASSERT_EQ(now.size(), 1u) << when << ": a window came into the tree";
        EXPECT_TRUE(now[0].value("focused").toBool()) << when << ": the focus moved";
        EXPECT_EQ(now[0].value("rect"), before.value("rect")) << when << ": the window moved";
    };
    surface_->Show(ChangeFace());
    ASSERT_TRUE(NextFrame(0));
    check("shown");
    surface_->Move(NextSlideTop(surface_->Top(), surface_->ScreenHeight(), surface_->Scale()));
    ASSERT_TRUE(NextFrame(1));
    check("sliding");
    surface_->Destroy();
    check("gone");
}

// The compositor's list of toplevel windows says when the active one is full screen.
TEST(WaylandQuietTest, TheActiveWindowFullScreenIsHeard) {
    TestClient client(kFocusApp);
    ASSERT_TRUE(client.Ready());
    int told = 0;
    WaylandFullScreen watch([&] { ++told; });
    ASSERT_TRUE(watch.Following()) << "no toplevel list on " << CompositorName();
    ASSERT_TRUE(RunUntil([&] { return !watch.FullScreen(); }));
    ASSERT_TRUE(client.Tell("fullscreen"));
    EXPECT_TRUE(RunUntil([&] { return watch.FullScreen(); })) << "full screen not heard";
    EXPECT_GE(told, 1);
    ASSERT_TRUE(client.Tell("unfullscreen"));
    EXPECT_TRUE(RunUntil([&] { return !watch.FullScreen(); })) << "its end not heard";
}

// The compositor refuses a request: one line names it, and the band is shown no more.
// A request the compositor must refuse, on the band's connection: a second layer-surface role
// for one surface. Released by hand, while the connection is still there.
struct SecondRole {
    explicit SecondRole(wayland::Connection& connection)
        : surface(wl_compositor_create_surface(connection.Compositor())) {
        for (auto*& role : roles) {
            role = zwlr_layer_shell_v1_get_layer_surface(connection.LayerShell(), surface, nullptr,
                                                         ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY,
                                                         "ledgerix");
        }
        wl_surface_commit(surface);
    }
    void Release() {
        for (auto* role : roles) zwlr_layer_surface_v1_destroy(role);
        wl_surface_destroy(surface);
    }
    wl_surface* surface;
    zwlr_layer_surface_v1* roles[2];
};

TEST(WaylandFaultTest, AProtocolErrorIsSaidOnceAndTheBandStops) {
    std::unique_ptr<LayerShellSurface> surface = LayerShellSurface::Open(TheServices());
    ASSERT_NE(surface, nullptr);
    int refused = 0;
    surface->SetRefused([&] { ++refused; });
    surface->SetGone([] { ADD_FAILURE() << "taken for the compositor going away"; });
    wayland::Connection& connection = surface->WaylandConnection();
    SecondRole bad(connection);
    ::testing::internal::CaptureStderr();
    connection.Flush();
    const bool told = RunUntil([&] { return refused > 0; });
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(told) << "the refusal was not told";
    EXPECT_TRUE(surface->Broken());
    EXPECT_NE(said.find("protocol error"), std::string::npos) << said;
    EXPECT_NE(said.find("zwlr_layer_s"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    bad.Release();
    // The cycle may still call it: it keeps its word and draws nothing.
    surface->Show(ChangeFace());
    EXPECT_TRUE(surface->Shown());
    surface->Move(surface->ScreenHeight() - 10);
    EXPECT_EQ(surface->Top(), surface->ScreenHeight() - 10);
    surface->Destroy();
    EXPECT_FALSE(surface->Shown());
    EXPECT_EQ(refused, 1);
}

// The cycle on the band: a refusal from the compositor drops the band for the rest of the
// run, the cycle goes on, and every notification goes to the mirror whatever is stored (the
// mirror here has no bus, so each one it sends is said on stderr as failed).
TEST(WaylandFaultTest, ARefusedBandLeavesTheCycleToTheMirror) {
    std::unique_ptr<LayerShellSurface> surface = LayerShellSurface::Open(TheServices());
    ASSERT_NE(surface, nullptr);
    LayerShellSurface& layer = *surface;
    ServiceState state;
    state.services = TheServices();
    state.settings.mirrorNotifications = false;
    NotificationCycle cycle(state, std::move(surface));
    layer.SetRefused([&cycle] { cycle.DropSurface(); });
    DesktopNotifications mirror(TheApplication().DesktopBus());
    cycle.SetMirror(&mirror);
    wayland::Connection& connection = layer.WaylandConnection();
    SecondRole bad(connection);
    ::testing::internal::CaptureStderr();
    // Let go of before the connection goes with the band: the refusal comes first all the same.
    bad.Release();
    connection.Flush();
    const bool dropped = RunUntil([&] { return cycle.Surface() == nullptr; });
    // A change: no band, and the mirror gets it though the settings say no.
    cycle.ShowChange();
    RunUntil([&] { return false; }, 1000);
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(dropped) << "the band was not dropped";
    EXPECT_NE(said.find("protocol error"), std::string::npos) << said;
    EXPECT_NE(said.find("cannot mirror the notifications"), std::string::npos)
        << "the mirror was not called: " << said;
}

// An output unplugged under the band takes it; the next band goes on the output that is
// left. (sway 1.7's headless outputs cannot be disabled, so the output's removal is told to
// the connection as libwayland tells it.)
TEST(WaylandOutputsTest, AnOutputGoneTakesTheBandAndTheNextOneUsesTheOther) {
    ASSERT_TRUE(Sway("create_output"));
    std::unique_ptr<LayerShellSurface> surface = LayerShellSurface::Open(TheServices());
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(RunUntil([&] {
        surface->WaylandConnection().Pump();
        const auto& outputs = surface->WaylandConnection().Outputs();
        return outputs.size() == 2 && outputs[1]->LogicalHeight() > 0;
    }));
    const wayland::Output& first = *surface->WaylandConnection().Outputs()[0];
    const int secondHeight = surface->WaylandConnection().Outputs()[1]->LogicalHeight();
    surface->Show(ChangeFace());
    ASSERT_TRUE(RunUntil([&] { return surface->Frames() > 0; }));
    EXPECT_EQ(surface->ScreenHeight(), 720);
    surface->WaylandConnection().GlobalRemove(first.name);
    EXPECT_EQ(surface->Frames(), 0u) << "the band stayed up";
    EXPECT_EQ(surface->ScreenHeight(), secondHeight);
    surface->Destroy();
    surface->Show(ChangeFace());
    ASSERT_TRUE(RunUntil([&] { return surface->Frames() > 0; }));
    EXPECT_EQ(surface->Top(), secondHeight - secondHeight / 3);
    const QImage shot = ScreenshotWhen(
        [&](const QImage& s) { return ShowsAtTheBottom(s, surface->LastFrame()); }, "HEADLESS-2");
    EXPECT_TRUE(ShowsAtTheBottom(shot, surface->LastFrame()));
}

// The compositor goes away: said once, and told (the service then ends).
TEST(WaylandGoneTest, TheCompositorGoingAwayIsTold) {
    std::unique_ptr<LayerShellSurface> surface = LayerShellSurface::Open(TheServices());
    ASSERT_NE(surface, nullptr);
    int gone = 0;
    surface->SetGone([&] { ++gone; });
    surface->SetRefused([] { ADD_FAILURE() << "taken for a protocol error"; });
    surface->Show(ChangeFace());
    ASSERT_TRUE(RunUntil([&] { return surface->Frames() > 0; }));
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(kill(static_cast<pid_t>(qEnvironmentVariableIntValue("LEDGERIX_TEST_COMPOSITOR_PID")),
                   SIGKILL),
              0);
    const bool told = RunUntil([&] { return gone > 0; });
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(told) << "the compositor's end was not told";
    EXPECT_NE(said.find("went away"), std::string::npos) << said;
    surface->Move(surface->Top() + 10);
    surface->Destroy();
    EXPECT_EQ(gone, 1);
}

// A phone (phoc): a portrait output of 720 x 1440 pixels at scale 2.
TEST(PhoneTest, APortraitOutputGetsABandOfAThirdOfItsHeight) {
    // The seat phoc needs before the first layer surface.
    TestClient pointer;
    ASSERT_TRUE(pointer.Ready());
    std::unique_ptr<LayerShellSurface> surface = LayerShellSurface::Open(TheServices());
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(OutputAt(*surface, 2, 720), nullptr);
    surface->Show(ChangeFace());
    ASSERT_TRUE(RunUntil([&] { return surface->Frames() > 0; }));
    EXPECT_EQ(surface->ScreenHeight(), 720);
    EXPECT_EQ(surface->Top(), 480);
    EXPECT_EQ(surface->Drawn(), wayland::BandGeometryFor(360, 240, 2));
    EXPECT_EQ(surface->LastFrame().size(), QSize(720, 480));
    const QImage shot =
        ScreenshotWhen([&](const QImage& s) { return ShowsAtTheBottom(s, surface->LastFrame()); });
    ASSERT_EQ(shot.size(), QSize(720, 1440));
    EXPECT_TRUE(ShowsAtTheBottom(shot, surface->LastFrame()));
    // The splash's "Закрыть", tapped.
    int closes = 0;
    surface->SetCloseTapped([&] { ++closes; });
    surface->Show(SplashFace());
    ASSERT_TRUE(RunUntil([&] { return surface->Frames() > 0; }));
    ASSERT_TRUE(pointer.Click(5 + 6 + 20, 480 + 5 + 6 + 10, 360, 720));
    EXPECT_TRUE(RunUntil([&] { return closes == 1; }));
}

}  // namespace
}  // namespace ledgerix::testing
