#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/one_line.h"

namespace ledgerix::historytool {

// A failure to report on one line of stderr; the tool then ends with status 1.
class HistoryError : public std::runtime_error {
  public:
    explicit HistoryError(const std::string& message) : std::runtime_error(OneLine(message)) {}
};

enum class Operation { Help, Version, Show, Export, Forget };

// One invocation, checked: the dates are real dates and in order.
struct HistoryCommand {
    Operation operation = Operation::Help;
    int days = 30;       // show: the last `days` calendar days, today among them
    std::string from;    // export: the first day, "YYYY-MM-DD" (empty: from the first)
    std::string to;      // export: the last day (empty: to the last)
    std::string before;  // forget: rows of the days before this one go
};

// The most days show takes: far more than any history, and still a real date back from today.
inline constexpr int kMaxShowDays = 100'000;

// "YYYY-MM-DD" as it is when it is a real date of the years 1..9999; none otherwise.
std::optional<std::string> ParseDay(std::string_view text);

// Throws HistoryError for anything that does not fit: an unknown command or option, an
// option of another command, a missing or bad value.
HistoryCommand ParseHistoryCommand(const std::vector<std::string>& args);

// The text of --help.
const char* HistoryUsage();

}  // namespace ledgerix::historytool
