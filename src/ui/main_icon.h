#pragma once

#include <QIcon>

namespace ledgerix {

// The program's icon (resources/ledgerix.svg). Where Qt has no SVG support installed, the
// same picture is drawn in code.
QIcon MainIcon();

}  // namespace ledgerix
