#include "app/entries/edit/SaveErrorText.h"

#include "app/core/errors/Exceptions.h"

#include <QStringList>

namespace lockmere {

QString saveErrorText(const QString& errorTextForm) {
    struct Row {
        QStringList keywords;
        QString message;
    };
    static const Row rows[] = {
        {{QStringLiteral("mutex"), QStringLiteral("timeout")},
         QStringLiteral("Tresor ist gerade beschäftigt — bitte erneut versuchen.")},
        {{QStringLiteral("socket"), QStringLiteral("network"), QStringLiteral("httpexception")},
         QStringLiteral("Netzwerkfehler — bitte erneut versuchen.")},
        {{QStringLiteral("size"), QStringLiteral("toolarge"), QStringLiteral("413")},
         QStringLiteral("Tresor zu groß — bitte alte Einträge archivieren.")},
    };
    const QString text = errorTextForm.toLower();
    for (const Row& row : rows) {
        for (const QString& keyword : row.keywords) {
            if (text.contains(keyword))
                return row.message;
        }
    }
    return QStringLiteral("Bitte erneut versuchen.");
}

QString saveErrorText(const std::exception& error) { return saveErrorText(errorText(error)); }

}  // namespace lockmere
