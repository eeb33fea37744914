/*
 * Builds a centred column of icon, heading and note and hands it to the base page as its body,
 * wrapped in a MaxWidthBody.
 */
#include "app/ui/navigation/PlaceholderScreen.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/widgets/MaxWidthBody.h"

#include <QLabel>
#include <QVBoxLayout>

namespace lockmere {

PlaceholderScreen::PlaceholderScreen(const QString& name, const QString& title, char16_t icon, QWidget* parent)
    : Page(title, parent), name_(name) {
    // Replaces the object name "page" that the base constructor has set.
    setObjectName(name);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addStretch(1);

    // A char16_t holds one UTF-16 unit, so the icon's code point must not need a surrogate pair.
    auto* glyph = new QLabel(QString(QChar(icon)));
    glyph->setFont(AppFonts::icon(64));
    glyph->setAlignment(Qt::AlignCenter);
    glyph->setProperty("role", QStringLiteral("accent"));
    layout->addWidget(glyph);

    auto* heading = new QLabel(title);
    heading->setFont(AppFonts::text(20, QFont::DemiBold));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    auto* note = new QLabel(QStringLiteral("Dieser Bereich ist in dieser Version noch nicht verfügbar."));
    note->setProperty("role", QStringLiteral("secondary"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    layout->addWidget(note);
    // Stretches of 1 above and 2 below put the block above the middle: of 300 spare pixels, 100 go
    // above it and 200 below.
    layout->addStretch(2);

    setBody(new MaxWidthBody(content));
}

}  // namespace lockmere
