/*
 * Builds a page with a progress circle above a line of text and keeps the text's colour in step
 * with the theme. The colour is written as a style sheet on the label, so a palette change has to
 * recompute it.
 */
#include "app/ui/dialogs/OpeningIndicator.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/ProgressCircle.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace lockmere {

OpeningIndicator::OpeningIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("page"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    // Equal stretches here and at the end keep the group vertically centred.
    layout->addStretch(1);
    layout->addWidget(new ProgressCircle(36, this), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    label_ = new QLabel(text(), this);
    label_->setFont(AppFonts::text(14));
    label_->setAlignment(Qt::AlignCenter);
    layout->addWidget(label_);
    layout->addStretch(1);
    // Comes last because it writes to label_.
    applyColors();
}

void OpeningIndicator::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void OpeningIndicator::applyColors() {
    const QString css = QStringLiteral("color: %1;").arg(cssColor(withOpacity(ThemeColors::of(this).onSurface, 0.6)));
    // Setting a style sheet makes Qt restyle the label, so an unchanged one is skipped.
    if (label_->styleSheet() != css)
        label_->setStyleSheet(css);
}

}  // namespace lockmere
