// Reads arbitrary bytes as a mobile-broadband-provider-info database and looks up a few
// operators in it, checking what must hold for every input: a code found is one that
// --code would take, and every answer names its reason.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/ussd_settings.h"
#include "options.h"
#include "providers.h"

namespace {

using ledgerix::ussd::BalanceCode;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "providers: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray database(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const char* operatorCode : {"25001", "310410", "23207", ""}) {
        const BalanceCode found =
            ledgerix::ussd::FindBalanceCodeIn(database, QString::fromLatin1(operatorCode));
        switch (found.kind) {
            case BalanceCode::Kind::Found:
                Check(ledgerix::IsUssdCode(found.code.toStdString()),
                      "a code found that --code would refuse");
                break;
            case BalanceCode::Kind::NotACode:
                Check(!ledgerix::IsUssdCode(found.code.toStdString()),
                      "a code refused that --code would take");
                break;
            case BalanceCode::Kind::Ambiguous:
            case BalanceCode::Kind::Unreadable:
                Check(!found.problem.isEmpty(), "no reason given");
                break;
            case BalanceCode::Kind::Unknown:
                break;
        }
        if (*operatorCode == '\0') Check(found.kind == BalanceCode::Kind::Unknown, "no operator");
    }
    return 0;
}
