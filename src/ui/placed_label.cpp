/*
 * Builds a child label sized by its text at a scaled position.
 */
#include "ui/placed_label.h"

#include <QLabel>
#include <QString>

#include "ui/window_scale.h"

namespace ledgerix {

QLabel* PlaceLabel(QWidget* parent, const WindowScale& scale, const char* name, int left, int top,
                   const char* text) {
    // A non-null parent owns the label and deletes it with its other children.
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(scale.Point(left, top));
    label->adjustSize();
    return label;
}

}  // namespace ledgerix
