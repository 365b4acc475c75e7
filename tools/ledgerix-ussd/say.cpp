#include "say.h"

#include <cstdio>

#include "core/one_line.h"

namespace ledgerix::ussd {

namespace {

// The longest message said: the quotes in it are cut where they are made, this is for
// whatever else could be long (an argument given on the command line).
constexpr std::size_t kMessageBytes = 2048;

}  // namespace

void Say(const std::string& message) {
    // Quotes are escaped where they are made; whatever slipped through stays on this line.
    std::fprintf(stderr, "ledgerix-ussd: %s\n", ledgerix::OneLine(message, kMessageBytes).c_str());
    std::fflush(stderr);
}

void Say(const char* message) {
    Say(std::string(message));
}

void Say(const QString& message) {
    Say(message.toStdString());
}

}  // namespace ledgerix::ussd
