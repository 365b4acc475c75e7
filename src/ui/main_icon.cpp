#include "ui/main_icon.h"

#include <QColor>
#include <QFont>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

// The resources are compiled into the static ui library, and a linker keeps an archive's
// object only when something refers to it: this reference keeps the icon in the program.
static void LoadIconResource() {
    Q_INIT_RESOURCE(ledgerix);
}

namespace ledgerix {
namespace {

constexpr const char* kIconResource = ":/ledgerix/ledgerix.svg";

// The picture of ledgerix.svg on a 64 x 64 grid, scaled to `size`.
QPixmap DrawIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(size / 64.0, size / 64.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x5f, 0x8b));
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
    QColor track(Qt::white);
    track.setAlphaF(0.25);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(10, 38, 44, 14), 3, 3);
    painter.setBrush(QColor(0x7b, 0xd3, 0x89));
    painter.drawRoundedRect(QRectF(10, 38, 30, 14), 3, 3);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(26);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(4, 6, 56, 30), Qt::AlignHCenter | Qt::AlignBottom,
                     QString::fromUtf8("\u20bd"));
    return pixmap;
}

}  // namespace

QIcon MainIcon() {
    LoadIconResource();
    if (QImageReader::supportedImageFormats().contains("svg")) {
        QIcon icon(QString::fromLatin1(kIconResource));
        if (!icon.availableSizes().isEmpty() || !icon.pixmap(64, 64).isNull()) return icon;
    }
    return DrawnMainIcon();
}

QIcon DrawnMainIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(DrawIcon(size));
    return icon;
}

}  // namespace ledgerix
