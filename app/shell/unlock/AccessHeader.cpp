/*
 * Stacks emblem, title and subtitle without outer margins, so the surrounding layout decides the
 * distance to the edges. The emblem runs its own pulse on the timers handed through here; the
 * header itself changes nothing but the subtitle after construction. The parts are children of the
 * header and are deleted with it.
 */
#include "app/shell/unlock/AccessHeader.h"

#include "app/shell/unlock/LockEmblem.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lockmere {

AccessHeader::AccessHeader(bool pulsing, const QString& subtitle, QWidget* parent, Timers& timers) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    emblem_ = new LockEmblem(pulsing, this, timers);
    layout->addWidget(emblem_, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("Lockmere"), this);
    title->setObjectName(QStringLiteral("accessTitle"));
    title->setFont(AppFonts::text(28, QFont::Bold, 1.5));
    // The theme's accent: the brand green itself is too light to read on the light theme.
    title->setProperty("role", QStringLiteral("accent"));
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    subtitle_ = new QLabel(subtitle, this);
    subtitle_->setObjectName(QStringLiteral("accessSubtitle"));
    subtitle_->setProperty("role", QStringLiteral("secondary"));
    subtitle_->setFont(AppFonts::text(14));
    subtitle_->setAlignment(Qt::AlignHCenter);
    // Without wrapping, a long subtitle would demand its full single-line width and push the
    // header wider than a narrow column.
    subtitle_->setWordWrap(true);
    layout->addWidget(subtitle_);
}

void AccessHeader::setSubtitle(const QString& text) {
    if (subtitle_->text() != text)
        subtitle_->setText(text);
}

}  // namespace lockmere
