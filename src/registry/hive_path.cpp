#include <cstdlib>
#include <string>

#include "platform/paths.h"
#include "registry/hive.h"

namespace ledgerix::registry {

std::string HivePath() {
    const char* chosen = std::getenv("LEDGERIX_REGISTRY");
    if (chosen != nullptr && *chosen != '\0') return chosen;
    const std::string config = ConfigFolder();
    if (config.empty()) return {};  // nowhere to keep it: the hive cannot be used
    return config + "/ledgerix/registry.db";
}

}  // namespace ledgerix::registry
