/*
 * Loads Qt's own catalogue for the system locale and installs it for the whole process, or changes
 * nothing when none loads.
 */
#include "ui/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ledgerix {

void InstallQtTranslation() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Installing takes no ownership; the application object, as parent, keeps the translator
        // alive.
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace ledgerix
