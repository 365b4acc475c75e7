#pragma once

#include <string>

namespace ledgerix {

// The user's home folder: $HOME, or the password database's entry for this user when HOME is
// unset or empty; "" when neither names one.
std::string HomeFolder();

// The user's configuration folder: $XDG_CONFIG_HOME when it is a full path (a relative one is
// not valid and counts as unset), else ~/.config; "" without a home folder.
std::string ConfigFolder();

// The user's state folder: $XDG_STATE_HOME when it is a full path, else ~/.local/state; ""
// without a home folder.
std::string StateFolder();

// The folder part of a file path: "." for a bare name, "/" for a name in the root.
std::string ParentOf(const std::string& path);

// Makes the folder and every missing folder above it, each 0700 (less the umask), like
// `mkdir -p`. True when the path is a folder afterwards, made now or there before (also when
// another process made it meanwhile); false with errno set when it cannot be made or a name on
// the way is not a folder (ENOTDIR).
bool MakeFolders(const std::string& path);

}  // namespace ledgerix
