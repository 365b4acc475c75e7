#pragma once

#include <cstdint>
#include <optional>

namespace ledgerix {

// Milliseconds since this process was started by the kernel (the loading of its libraries
// included), to the kernel's tick; none when the system does not say.
std::optional<std::int64_t> ProcessAgeMs();

}  // namespace ledgerix
