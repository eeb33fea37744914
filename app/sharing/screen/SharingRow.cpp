/*
 * Lays out one list row and keeps its colours in step with the theme. The labels are child widgets
 * that paint themselves, so the row's own painting is limited to a hover tint. The chevron's
 * visibility marks a row as clickable: setChevron() switches it together with the cursor, and
 * paintEvent() reads it to decide on the tint. Colours go through applyColors(), at construction
 * and on palette changes.
 */
#include "app/sharing/screen/SharingRow.h"

#include "app/sharing/screen/SharingIcons.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace lockmere {

SharingRow::SharingRow(char16_t icon, const QString& title, const QString& subtitle, std::optional<QColor> iconColor,
                       QWidget* parent)
    : QAbstractButton(parent), iconColor_(iconColor) {
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(16, 8, 8, 8);
    layout_->setSpacing(16);
    icon_ = new QLabel(glyphText(icon), this);
    icon_->setFont(AppFonts::icon(24));
    icon_->setFixedWidth(28);
    layout_->addWidget(icon_);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    title_ = new QLabel(title, this);
    title_->setFont(AppFonts::text(15));
    title_->setWordWrap(true);
    subtitle_ = new QLabel(subtitle, this);
    subtitle_->setFont(AppFonts::text(13));
    subtitle_->setWordWrap(true);
    subtitle_->setVisible(!subtitle.isEmpty());
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    // The texts take the spare width, which pushes the chevron and trailing widgets to the right
    // edge.
    layout_->addLayout(texts, 1);
    chevron_ = new QLabel(glyphText(sharingIcons::chevronRight), this);
    chevron_->setFont(AppFonts::icon(22));
    chevron_->hide();
    layout_->addWidget(chevron_);
    applyColors();
}

void SharingRow::setChevron(bool visible) {
    chevron_->setVisible(visible);
    setCursor(visible ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The row becomes the parent and so the owner. Widgets line up in call order, behind the chevron's
// place.
void SharingRow::addTrailing(QWidget* widget) {
    widget->setParent(this);
    layout_->addWidget(widget);
}

QString SharingRow::title() const { return title_->text(); }
QString SharingRow::subtitle() const { return subtitle_->text(); }

// The height is at least 56: a layout hint of 40 gives 56, one of 72 gives 72.
QSize SharingRow::sizeHint() const { return QSize(320, std::max(56, layout_->sizeHint().height())); }

// Rows without a visible chevron get no tint, as they are not buttons themselves.
void SharingRow::paintEvent(QPaintEvent*) {
    if (!hovered_ || !chevron_->isVisible())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(ThemeColors::of(this).onSurface, 0.06));
}

void SharingRow::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SharingRow::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// The style sheets hold fixed colour values, so a theme change would leave the old ones without
// this.
void SharingRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QAbstractButton::changeEvent(event);
}

void SharingRow::applyColors() {
    const ThemeColors& colors = ThemeColors::of(this);
    // A colour passed to the constructor is kept through theme changes; without one the icon
    // follows onSurface.
    icon_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(iconColor_.value_or(colors.onSurface))));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.onSurface)));
    subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.secondaryText)));
    chevron_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.secondaryText)));
}

QAbstractButton* makeRowIconButton(char16_t icon, const QColor& color, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(glyphText(icon));
    button->setFont(AppFonts::icon(22));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // 40 px with the 20 px radius below makes the hover background a circle.
    button->setFixedSize(40, 40);
    button->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; border: none; border-radius: 20px; background: transparent; }"
                       "QToolButton:hover { background: %2; }")
            .arg(cssColor(color), cssColor(withOpacity(color, 0.12))));
    return button;
}

}  // namespace lockmere
