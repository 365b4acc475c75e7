#pragma once

// What the window tests share: the toolkit, made once by their main on a private Xvfb, with
// device services a test fills in, and the hive's history seeded the way the service writes it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/services.h"
#include "registry/history.h"

namespace ledgerix {
class Application;
namespace testing {
class VirtualDisplay;

Services& TestServices();
Application& TestApplication();
// The private X server the toolkit runs on; none when Xvfb could not be started (the window
// tests then run offscreen and the program's own tests are skipped).
VirtualDisplay* TestDisplay();

// The moment (ms since 1970 UTC) of a day and an hour (UTC).
std::int64_t UtcMs(int year, int month, int day, int hour);

// Appends readings to the history of the hive at `path`, making the hive and the history
// when missing; false when it could not.
bool SeedHistory(const std::string& path, const std::vector<registry::HistoryRow>& rows);

}  // namespace testing
}  // namespace ledgerix
