#include "providers.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

namespace ledgerix::ussd {

BalanceCode FindBalanceCode(const QString& databasePath, const QString& operatorCode) {
    BalanceCode result;
    if (operatorCode.isEmpty()) return result;
    QFile file(databasePath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.kind = BalanceCode::Kind::Unreadable;
        result.problem = file.errorString();
        return result;
    }
    QXmlStreamReader xml(&file);
    QStringList codes;
    // Within one <gsm>: whether it names the operator, and its balance-check codes.
    bool inGsm = false;
    bool ours = false;
    bool inBalanceCheck = false;
    QStringList gsmCodes;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto name = xml.name();
            if (name == u"gsm") {
                inGsm = true;
                ours = false;
                gsmCodes.clear();
            } else if (inGsm && name == u"network-id") {
                const auto attributes = xml.attributes();
                const QString id = attributes.value(QLatin1String("mcc")).toString().trimmed() +
                                   attributes.value(QLatin1String("mnc")).toString().trimmed();
                if (id == operatorCode) ours = true;
            } else if (inGsm && name == u"balance-check") {
                inBalanceCheck = true;
            } else if (inBalanceCheck && name == u"ussd") {
                const QString code = xml.readElementText().trimmed();
                if (!code.isEmpty()) gsmCodes.append(code);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const auto name = xml.name();
            if (name == u"balance-check") {
                inBalanceCheck = false;
            } else if (name == u"gsm") {
                if (ours) {
                    for (const QString& code : gsmCodes) {
                        if (!codes.contains(code)) codes.append(code);
                    }
                }
                inGsm = false;
            }
        }
    }
    if (xml.hasError()) {
        result.kind = BalanceCode::Kind::Unreadable;
        result.problem = xml.errorString();
        return result;
    }
    if (codes.size() == 1) {
        result.kind = BalanceCode::Kind::Found;
        result.code = codes.front();
    } else if (codes.size() > 1) {
        result.kind = BalanceCode::Kind::Ambiguous;
        result.problem = codes.join(u", ");
    }
    return result;
}

}  // namespace ledgerix::ussd
