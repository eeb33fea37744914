/*
 * Builds a list row from a button base class without its usual look: labels in a layout supply the
 * content, and painting adds only a highlight. The tappable flag governs focus, cursor and
 * highlight. Enter and leave events record the hover state that painting reads.
 */
#include "app/sharing/emergency/EmergencyListTile.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace lockmere {

EmergencyListTile::EmergencyListTile(char16_t icon, const QString& title, const QString& subtitle, bool tappable,
                                     QWidget* parent)
    : QAbstractButton(parent), tappable_(tappable) {
    setAccessibleName(title);
    setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(16, 8, 8, 8);
    row_->setSpacing(16);
    auto* glyph = new QLabel(glyphText(icon), this);
    glyph->setFont(AppFonts::icon(24));
    glyph->setProperty("role", QStringLiteral("secondary"));
    glyph->setFixedWidth(24);
    // Lets mouse events pass through to the tile, so a press on the glyph or either text counts as
    // a press on the row.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    row_->addWidget(glyph, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new QLabel(title, this);
    title_->setFont(AppFonts::text(16));
    title_->setWordWrap(true);
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title_);
    subtitle_ = new QLabel(subtitle, this);
    subtitle_->setFont(AppFonts::text(14));
    subtitle_->setProperty("role", QStringLiteral("secondary"));
    subtitle_->setWordWrap(true);
    subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(subtitle_);
    row_->addLayout(texts, 1);
}

QString EmergencyListTile::title() const { return title_->text(); }
QString EmergencyListTile::subtitle() const { return subtitle_->text(); }

// The widget must not be null. It becomes a child of the tile and keeps its own mouse events, so a
// button in it works even when the row is not tappable. Each call adds one more at the right end.
void EmergencyListTile::setTrailing(QWidget* widget) {
    widget->setParent(this);
    row_->addWidget(widget, 0, Qt::AlignVCenter);
}

QSize EmergencyListTile::sizeHint() const { return QSize(360, heightForWidth(360)); }
QSize EmergencyListTile::minimumSizeHint() const { return QSize(120, 56); }

// The texts wrap, so a narrower row needs more height. 64 is the floor: a layout needing 52 gives
// 64, one needing 90 gives 90.
int EmergencyListTile::heightForWidth(int width) const { return qMax(64, row_->totalHeightForWidth(width)); }

void EmergencyListTile::paintEvent(QPaintEvent*) {
    // The base class is not called, so no button frame is drawn. Pressing outranks hovering, with
    // 10 against 5 percent opacity.
    if (!tappable_ || !(hovered_ || isDown()))
        return;
    QPainter p(this);
    p.fillRect(rect(), withOpacity(ThemeColors::of(this).onSurface, isDown() ? 0.10 : 0.05));
}

void EmergencyListTile::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    // Requests the repaint; changing the flag alone would not show.
    update();
    QAbstractButton::enterEvent(event);
}

void EmergencyListTile::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace lockmere
