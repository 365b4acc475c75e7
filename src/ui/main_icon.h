#pragma once

#include <QIcon>

namespace ledgerix {

// The program's icon (resources/ledgerix.svg). Where Qt has no SVG support installed, the
// same picture is drawn in code.
QIcon MainIcon();

// The picture drawn in code, at the usual icon sizes from 16 to 128 pixels.
QIcon DrawnMainIcon();

}  // namespace ledgerix
