#pragma once

#include <QString>
#include <string>

namespace ledgerix::ussd {

// One line on stderr, after the program's name: what went wrong, or how the run ended.
// Whatever slipped through unescaped is escaped here, and a long message is cut.
void Say(const std::string& message);
void Say(const char* message);
void Say(const QString& message);

}  // namespace ledgerix::ussd
