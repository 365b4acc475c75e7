/*
 * Names the default dialer log under the state folder and, on request, makes its folder before the
 * file; an empty string means failure.
 */
#include "store/dialer_log.h"

#include "platform/file_write.h"
#include "platform/paths.h"

namespace ledgerix {

std::string DefaultDialerLogPath() {
    const std::string state = StateFolder();
    return state.empty() ? std::string() : state + "/ledgerix/dialer.log";
}

std::string MakeDefaultDialerLog() {
    const std::string path = DefaultDialerLogPath();
    if (path.empty() || !MakeFolders(ParentOf(path)) || !MakePrivateFile(path)) return {};
    return path;
}

}  // namespace ledgerix
