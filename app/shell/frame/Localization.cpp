/*
 * Makes German the default locale and loads Qt's own German texts, once per process. The
 * application object must exist first, as it becomes the translator's parent.
 */
#include "app/shell/frame/Localization.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lockmere {

void installGermanLocale() {
    static bool installed = false;
    if (installed)
        return;
    // Set before loading, so a missing translation file is reported once and not tried again.
    installed = true;
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(german, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        qWarning() << "Qt's German translations (qtbase_de) not found";
        delete translator;
    }
}

}  // namespace lockmere
