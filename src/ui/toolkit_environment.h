#pragma once

namespace ledgerix {

// Settles, in the process environment, what Qt reads when it opens the display: no scaling
// of any kind (layout pixels are device pixels), and X11 rather than Wayland when both are
// there and no platform was chosen, so that windows sit where the program puts them.
// The Application constructor calls it before Qt starts.
void PrepareToolkitEnvironment();

// Whether Qt has anything to open a window on: a platform chosen through QT_QPA_PLATFORM, an
// X11 display or a Wayland one. Without any, Qt would abort with a message that misleads.
bool DisplayAvailable();

}  // namespace ledgerix
