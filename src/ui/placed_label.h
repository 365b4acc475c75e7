#pragma once

class QLabel;
class QWidget;

namespace ledgerix {

class WindowScale;

// A label at its place (given at 96 dpi), as large as its text needs: the design sizes were
// made for another font, and a label cut short would hide part of a Russian word.
QLabel* PlaceLabel(QWidget* parent, const WindowScale& scale, const char* name, int left, int top,
                   const char* text);

}  // namespace ledgerix
