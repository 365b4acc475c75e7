/*
 * Looks up the balance-check code of a mobile operator in an XML provider database. The file is
 * first read whole into memory under a size bound, then parsed as a stream that gathers the codes
 * of each matching network block. The verdict comes only after the parse has ended: a parse error
 * outranks any codes found, an unsendable code outranks the count, and the count of distinct codes
 * decides the rest.
 */
#include "providers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <cerrno>
#include <cstring>

#include "core/ussd_settings.h"
#include "options.h"

namespace ledgerix::ussd {

namespace {

// The file's content, when it is a regular file of at most kLargestDatabase bytes; else
// false with why not.
bool ReadDatabase(const QString& path, QByteArray& content, QString& problem) {
    // O_NONBLOCK matters at the open itself: a FIFO with no writer would block here, before fstat
    // could turn it down.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        problem = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info {};
    bool ok = false;
    // The descriptor is examined, not the path, so the file checked is the one read even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        problem = QString::fromLocal8Bit(std::strerror(errno));
    } else if (!S_ISREG(info.st_mode)) {
        problem = QStringLiteral("it is not a regular file");
    } else {
        // One byte more than allowed tells a file that has grown past the bound meanwhile.
        content.resize(kLargestDatabase + 1);
        qint64 size = 0;
        bool failed = false;
        while (size < content.size()) {
            const ssize_t got =
                ::read(fd, content.data() + size, static_cast<std::size_t>(content.size() - size));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                problem = QString::fromLocal8Bit(std::strerror(errno));
                failed = true;
            }
            // Zero is the end of the file; an error leaves here too, so that the descriptor is
            // still closed below.
            if (got <= 0) break;
            size += got;
        }
        content.truncate(size);
        // A file of exactly 8388608 bytes passes; one byte more fills the buffer and is refused.
        if (!failed && size > kLargestDatabase) {
            problem = QStringLiteral("it is larger than %1 MiB").arg(kLargestDatabase >> 20);
        } else {
            ok = !failed;
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

BalanceCode FindBalanceCode(const QString& databasePath, const QString& operatorCode) {
    if (operatorCode.isEmpty()) return {};
    QByteArray content;
    QString problem;
    if (!ReadDatabase(databasePath, content, problem)) {
        return {BalanceCode::Kind::Unreadable, {}, problem};
    }
    return FindBalanceCodeIn(content, operatorCode);
}

BalanceCode FindBalanceCodeIn(const QByteArray& database, const QString& operatorCode) {
    BalanceCode result;
    // Without this, a network-id lacking both mcc and mnc would join to an empty text and match an
    // empty operator code.
    if (operatorCode.isEmpty()) return result;
    QXmlStreamReader xml(database);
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
                // Joined and compared as text, so leading zeros count: "250" and "01" match
                // "25001", while "250" and "1" do not.
                const QString id = attributes.value(QLatin1String("mcc")).toString().trimmed() +
                                   attributes.value(QLatin1String("mnc")).toString().trimmed();
                if (id == operatorCode) ours = true;
            } else if (inGsm && name == u"balance-check") {
                inBalanceCheck = true;
            } else if (inBalanceCheck && name == u"ussd") {
                const QString code = xml.readElementText().trimmed();
                // Held back until the gsm element ends, since a matching network-id may come after
                // the balance-check.
                if (!code.isEmpty()) gsmCodes.append(code);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const auto name = xml.name();
            if (name == u"balance-check") {
                inBalanceCheck = false;
            } else if (name == u"gsm") {
                if (ours) {
                    for (const QString& code : gsmCodes) {
                        // Providers that share a code add it once, so two blocks with the same
                        // code still give Found, not Ambiguous.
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
    for (const QString& code : codes) {
        // One unsendable code settles the result, even when another provider's code is valid.
        if (!IsUssdCode(code.toStdString())) {
            result.kind = BalanceCode::Kind::NotACode;
            result.code = code;
            return result;
        }
    }
    // With no codes at all, the kind stays Unknown.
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
