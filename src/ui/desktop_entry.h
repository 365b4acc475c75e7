#pragma once

namespace ledgerix {

// The name of the desktop entry the package installs (share/applications/<name>.desktop),
// which is also its AppStream id: the desktop finds the program's name and icon through it,
// for its windows and its notifications. In reverse-DNS form, as software centres want it.
inline constexpr const char* kDesktopEntryName = "invalid.tornvale.ledgerix";

}  // namespace ledgerix
