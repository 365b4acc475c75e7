#pragma once

#include <string>

#include "registry/hive.h"

namespace ledgerix::tools {

// The tools' words for a hive they could not use. A tool that reads never makes a hive, so
// the missing one is an error too.
std::string NoHiveText(const std::string& hivePath);

// Another program held the hive's lock for all of the default wait.
std::string BusyHiveText(const std::string& hivePath);

// Why Hive::Open gave no hive, from its status, with its reason when it gave one.
std::string HiveOpenText(const std::string& hivePath, registry::Hive::OpenStatus status,
                         const std::string& reason = {});

}  // namespace ledgerix::tools
