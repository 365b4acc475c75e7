// The autostart shortcut: an existing "ledgerixservice.lnk" in the StartUp folder named by
// the hive gets the service command line. Nothing is ever created, and no failure leaves here.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/service_shortcut.h"
#include "platform/file_system.h"
#include "platform/file_write.h"
#include "platform/services.h"
#include "registry/hive.h"
#include "store/autostart.h"
#include "store/startup_folder.h"

namespace ledgerix {

namespace {

// The StartUp folder as stored, unexpanded; none when the hive, the key or a text value is
// missing, and then `busy` says whether another process held the hive past `wait`.
// The hive is opened for reading only and released before this returns.
std::optional<std::string> ReadStartupFolder(const CodePage& codePage, store::StoreWait wait,
                                             bool& busy) {
    registry::Hive::OpenStatus opened = registry::Hive::OpenStatus::Ok;
    const std::unique_ptr<registry::Hive> hive =
        registry::Hive::Open(wait.hive, registry::Hive::Mode::Read, &opened, wait.ms);
    busy = opened == registry::Hive::OpenStatus::Busy;
    if (!hive) return std::nullopt;
    StartupValue value = ReadStartupValue(*hive, codePage);
    busy = hive->WasBusy();
    if (value.kind != StartupValue::Kind::Text) return std::nullopt;
    return std::move(value.folder);
}

}  // namespace

store::StoreStatus WriteAutoStart(const Services& services, store::StoreWait wait) {
    try {
        bool busy = false;
        const std::optional<std::string> folder = ReadStartupFolder(*services.codePage, wait, busy);
        if (busy) return store::StoreStatus::Busy;
        if (!folder || !IsUsableStartupFolder(*folder)) return store::StoreStatus::Done;
        const std::string shortcut = *folder + '/' + std::string(kServiceShortcutName);
        // Look before opening, so that nothing but a regular file (a device, say) is opened.
        if (!services.files->IsRegularFile(shortcut)) return store::StoreStatus::Done;
        // Without our own path the line would start nothing: the old one is kept.
        const std::string executable = services.files->ExecutablePath();
        if (executable.empty()) return store::StoreStatus::Done;
        RewriteExistingFile(shortcut, ServiceShortcutLine(executable));
    } catch (...) {
        // The settings are saved already; the shortcut is a convenience, so its failures
        // stay here.
    }
    return store::StoreStatus::Done;
}

}  // namespace ledgerix
