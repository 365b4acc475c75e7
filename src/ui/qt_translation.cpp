#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ledgerix {

void InstallQtTranslation() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    // The language of the program's texts, not QLocale::system(): under C.UTF-8 or an
    // English locale the system one would leave Qt's dialogs English.
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace ledgerix
