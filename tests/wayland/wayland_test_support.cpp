/*
 * Drives the compositor from outside while Qt's loop runs in this process: grim and swaymsg are
 * started once per question, and the test client is one child kept alive behind a pipe.
 * Screenshots and tree queries go through RunTool, where empty output means failure, and waiting
 * goes through RunUntil. The pointer travels as text lines that TestClient sends and waits to see
 * acknowledged.
 */
#include "wayland_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QRect>
#include <QThread>
#include <QtGlobal>

namespace ledgerix::testing {

std::string CompositorName() {
    return qEnvironmentVariable("LEDGERIX_TEST_COMPOSITOR").toStdString();
}

// `done` is tested before the clock, so a condition that already holds succeeds even with a
// timeout of 0. The limit is checked only between calls, so a slow `done` can overrun it.
bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

QByteArray RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return {};
    }
    return process.readAllStandardOutput();
}

QImage Screenshot(const QString& output) {
    QStringList arguments{"-t", "ppm"};
    if (!output.isEmpty()) arguments << "-o" << output;
    arguments << "-";
    QImage image;
    image.loadFromData(RunTool("grim", arguments), "PPM");
    // A failed grim leaves the image null, which ScreenshotWhen skips. The fixed format lets shots
    // be compared with window grabs converted to it.
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage ScreenshotWhen(const std::function<bool(const QImage&)>& wanted, const QString& output) {
    QImage shot;
    RunUntil(
        [&] {
            shot = Screenshot(output);
            return !shot.isNull() && wanted(shot);
        },
        10000);
    // After a timeout this is still the last shot, so callers must test it again themselves.
    return shot;
}

QJsonObject SwayTree() {
    return QJsonDocument::fromJson(RunTool("swaymsg", {"-r", "-t", "get_tree"})).object();
}

bool Sway(const QString& command) {
    return !RunTool("swaymsg", {command}).isEmpty();
}

TestClient::TestClient(const QString& window) {
    QStringList arguments;
    if (!window.isEmpty()) arguments << "--window" << window;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(qEnvironmentVariable("LEDGERIX_TEST_CLIENT"), arguments);
    // The client prints "ready" only after its own round trips; a late or different first line
    // leaves ready_ false.
    ready_ = process_.waitForStarted(10000) && process_.waitForReadyRead(10000) &&
             process_.readLine().trimmed() == "ready";
}

TestClient::~TestClient() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.write("quit\n");
    process_.closeWriteChannel();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        // Waits again so that the process has ended before process_ is destroyed.
        process_.waitForFinished(5000);
    }
}

bool TestClient::Tell(const QByteArray& command) {
    process_.write(command + "\n");
    // The 10 s apply to each wait, and lines other than "ok" are skipped. "quit" gets no "ok", so
    // it returns false.
    while (process_.waitForReadyRead(10000)) {
        while (process_.canReadLine()) {
            if (process_.readLine().trimmed() == "ok") return true;
        }
    }
    return false;
}

bool TestClient::Click(int x, int y, int w, int h) {
    return Tell(QStringLiteral("click %1 %2 %3 %4").arg(x).arg(y).arg(w).arg(h).toUtf8());
}

bool Ink(QRgb pixel) {
    // qGray weighs (11r + 16g + 5b) / 32: the test client's green, 48, 160, 48, gives 104 and
    // counts as ink.
    return qGray(pixel) < 110;
}

std::pair<int, int> InkRows(const QImage& image, const QRect& rect) {
    int first = -1;
    int last = -1;
    // Clipping keeps pixel() inside the image; with no overlap the loops don't run and -1, -1
    // comes back.
    const QRect inside = rect.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (Ink(image.pixel(x, y))) {
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

}  // namespace ledgerix::testing
