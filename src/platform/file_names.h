#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_handle.h"

namespace ledgerix {

// Operations on names in a folder. Each is one call of the system (SyncFolder three: it opens
// the folder, syncs it and closes it); false with errno set when it failed.

// Renames `from` to `to`, replacing what `to` named.
bool RenameFile(const std::string& from, const std::string& to);
// Removes the name of a file (a link, not what it points to).
bool RemoveFile(const std::string& path);
// Puts the folder's names (a file made, renamed or removed in it) on the device.
bool SyncFolder(const std::string& folder);
// Whether this process may run the file at `path`.
bool MayExecute(const std::string& path);
// What the path names, links followed; none when nothing can be found there.
std::optional<FileInfo> PathInfo(const std::string& path);

// Makes a file of `content` only its owner may read and write (0600), never replacing one: a
// name already taken is Exists. One that could not be written whole is removed again.
enum class NewFile { Made, Exists, NotMade, NotWritten };
NewFile MakeNewFile(const std::string& path, std::string_view content);

// Makes an empty file only its owner may read and write (0600, whatever the umask) where the
// name is free; whatever the name holds already stays as it is, and is fine.
bool MakeFileWhereMissing(const std::string& path);

}  // namespace ledgerix
