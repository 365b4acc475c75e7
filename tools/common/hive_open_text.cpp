/*
 * Turns the outcome of opening a hive into a sentence for the user; HiveOpenText chooses by status
 * and leaves the busy and missing cases to the other two.
 */
#include "common/hive_open_text.h"

namespace ledgerix::tools {

using registry::Hive;

std::string NoHiveText(const std::string& hivePath) {
    return "no hive at " + hivePath;
}

std::string BusyHiveText(const std::string& hivePath) {
    return "the hive " + hivePath + " is busy: another program has held it locked for " +
           std::to_string(Hive::kDefaultBusyTimeoutMs / 1000) + " s; try again when it is done";
}

std::string HiveOpenText(const std::string& hivePath, Hive::OpenStatus status,
                         const std::string& reason) {
    switch (status) {
        case Hive::OpenStatus::Busy:
            return BusyHiveText(hivePath);
        case Hive::OpenStatus::Missing:
            return NoHiveText(hivePath);
        // An empty reason takes its colon with it, so the sentence ends at "hive".
        default:
            return hivePath + " cannot be opened as a Ledgerix hive" +
                   (reason.empty() ? "" : ": " + reason);
    }
}

}  // namespace ledgerix::tools
