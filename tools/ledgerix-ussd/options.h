#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ledgerix::ussd {

// A length of time written as a number with a unit, or several such in a row: "30m",
// "1h30m", "45s", "500ms", "2d"; a bare number is seconds. None for anything else, for
// nothing at all, and for more than kLongestDuration.
std::optional<std::int64_t> ParseDuration(std::string_view text);          // milliseconds
inline constexpr std::int64_t kLongestDuration = 24LL * 24 * 3600 * 1000;  // 24 days

struct Options {
    std::string code;       // --code: the USSD request, empty for the operator's own
    std::string modem;      // --modem: an index or an object path, empty for the first
    std::string log;        // --log: empty for the hive's logpath
    std::string providers;  // --providers: the provider database, empty for kDefaultProviders
    std::string pattern;    // --pattern: a regular expression whose first group is the amount
    int payday = 0;         // --payday: 1..31, 0 when not given
    std::int64_t timeoutMs = 30'000;
    std::int64_t everyMs = 0;  // --every: 0 asks once
    std::string timeoutText;   // the two durations as given, for the autostart shortcut
    std::string everyText;
    bool installAutostart = false;
    bool removeAutostart = false;  // --remove-autostart: the shortcut goes, the poller ends
    // --check: one request, its result printed (core/ussd_check) and no log written; with
    // --reply TEXT the text is read as the reply instead, and nothing is asked.
    bool check = false;
    std::optional<std::string> reply;
    std::optional<std::string> lookup;  // --lookup MCCMNC: print the operator's code only
    bool help = false;
    bool version = false;
};

inline constexpr const char* kDefaultProviders =
    "/usr/share/mobile-broadband-provider-info/serviceproviders.xml";

// The provider database the options name: --providers, else kDefaultProviders.
std::string ProvidersFile(const Options& options);

// The command line without the program name. On an error, none with the reason in error.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kUsage;

}  // namespace ledgerix::ussd
