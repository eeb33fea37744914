/*
 * Builds a widget around one fixed, centred message, which can also be read without creating the
 * widget.
 */
#include "app/ui/widgets/ErrorView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lockmere {

QString ErrorView::text() {
    return QStringLiteral(
        "Ein Anzeigefehler ist aufgetreten.\nBitte wechseln Sie den Tab oder starten Sie die App neu.");
}

ErrorView::ErrorView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("errorView"));
    // A child widget lets its parent show through unless it fills its own background.
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text(), this);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
}

}  // namespace lockmere
