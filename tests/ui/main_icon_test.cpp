// The program's icon: the SVG where Qt reads SVG, otherwise the same picture drawn in code.

#include <gtest/gtest.h>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <cstdlib>
#include <vector>

#include "ui/main_icon.h"
#include "ui_test_support.h"

namespace ledgerix {
namespace {

QImage At64(const QIcon& icon) {
    return icon.pixmap(QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool ReadsSvg() {
    return QImageReader::supportedImageFormats().contains("svg");
}

class MainIcon : public ::testing::Test {
  protected:
    const Services none;
    const Application app{testing::TestArgc(), testing::TestArgv(), none};
};

TEST_F(MainIcon, IsTheScalablePictureWhereQtReadsSvg) {
    if (!ReadsSvg()) GTEST_SKIP() << "Qt's SVG image plugin is not installed";
    // Drawn pixmaps stop at 128 pixels; the SVG is drawn at whatever size is asked.
    EXPECT_EQ(ledgerix::MainIcon().pixmap(QSize(256, 256)).size(), QSize(256, 256));
}

// Points away from the glyph's edges, where fonts and antialiasing cannot differ.
TEST_F(MainIcon, TheDrawnPictureIsTheSvgs) {
    const struct {
        int x, y;
        QColor color;
    } points[] = {
        {1, 1, QColor(0, 0, 0, 0)},          // outside the rounded square
        {8, 30, QColor(0x1f, 0x5f, 0x8b)},   // the square
        {20, 45, QColor(0x7b, 0xd3, 0x89)},  // the filled part of the bar
        {50, 45, QColor(0x57, 0x87, 0xa8)},  // the bar's track: white at 25 % on the square
        {62, 62, QColor(0, 0, 0, 0)},
    };
    std::vector<QImage> pictures{At64(DrawnMainIcon())};
    if (ReadsSvg()) pictures.push_back(At64(ledgerix::MainIcon()));
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "drawn" : "svg");
        ASSERT_EQ(pictures[i].size(), QSize(64, 64));
        for (const auto& p : points) {
            const QColor seen = pictures[i].pixelColor(p.x, p.y);
            SCOPED_TRACE(::testing::Message() << p.x << "," << p.y << " is "
                                              << seen.name(QColor::HexArgb).toStdString());
            EXPECT_LE(std::abs(seen.alpha() - p.color.alpha()), 2);
            if (p.color.alpha() == 0) continue;
            EXPECT_LE(std::abs(seen.red() - p.color.red()), 2);
            EXPECT_LE(std::abs(seen.green() - p.color.green()), 2);
            EXPECT_LE(std::abs(seen.blue() - p.color.blue()), 2);
        }
    }
}

}  // namespace
}  // namespace ledgerix
