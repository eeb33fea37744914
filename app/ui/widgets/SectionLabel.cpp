#include "app/ui/widgets/SectionLabel.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"

#include <QEvent>

namespace lockmere {

SectionLabel::SectionLabel(const QString& text, std::optional<QColor> color, std::optional<QMargins> spacing,
                           QWidget* parent)
    : QLabel(text, parent), color_(color) {
    setFont(AppFonts::text(13, QFont::Bold, 1.0));
    if (spacing)
        setContentsMargins(*spacing);
    applyColor();
}

QColor SectionLabel::textColor() const { return color_ ? *color_ : ThemeColors::of(this).primary; }

void SectionLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColor();
}

void SectionLabel::applyColor() {
    // Only the text role is set on the label (a fresh palette has no roles set), so it keeps
    // inheriting the rest of the theme and notices theme changes.
    const QColor wanted = textColor();
    if (applied_ == wanted)
        return;
    applied_ = wanted;
    QPalette p;
    p.setColor(QPalette::WindowText, wanted);
    setPalette(p);
}

}  // namespace lockmere
