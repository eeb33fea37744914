/*
 * A clickable row that paints its own frame and leaves the symbol and the texts to child labels.
 * The constructor fills the labels from ImportSourceInfo; after that selected_ steers both halves:
 * applyColors() turns it into label colours, paintEvent() into border and fill. A click does not
 * select the tile by itself, since selected_ changes only in setSelected().
 */
#include "app/integration/import/screen/ImportSourceTile.h"

#include "app/integration/import/screen/ImportSourceInfo.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace lockmere {

namespace {

// Mouse events pass through the label, so a press on the symbol or a text reaches the tile as a
// press on the button.
QLabel* transparentLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

ImportSourceTile::ImportSourceTile(ImportFormat format, QWidget* parent) : QAbstractButton(parent), format_(format) {
    const ImportSourceInfo info = ImportSourceInfo::of(format);
    setCursor(Qt::PointingHandCursor);
    // Repaints the tile when the pointer enters or leaves; paintEvent() needs that because it
    // reads underMouse() for the fill.
    setAttribute(Qt::WA_Hover);
    setAccessibleName(info.title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    icon_ = transparentLabel(this);
    icon_->setText(QString(QChar(info.glyph)));
    // Letters below the icon font's private range are drawn as text (the "G" of Google).
    icon_->setFont(info.glyph < 0xE000 ? AppFonts::text(22, QFont::Bold) : AppFonts::icon(26));
    icon_->setFixedWidth(28);
    icon_->setAlignment(Qt::AlignCenter);
    row->addWidget(icon_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = transparentLabel(this);
    title_->setText(info.title);
    title_->setFont(AppFonts::text(15, QFont::DemiBold));
    texts->addWidget(title_);
    subtitle_ = transparentLabel(this);
    subtitle_->setText(info.subtitle);
    subtitle_->setFont(AppFonts::text(13));
    subtitle_->setWordWrap(true);
    texts->addWidget(subtitle_);
    // The stretch gives the texts all spare width and so pushes the check mark to the end of the
    // row.
    row->addLayout(texts, 1);
    check_ = transparentLabel(this);
    check_->setText(QString(QChar(icons::checkCircle)));
    check_->setFont(AppFonts::icon(22));
    row->addWidget(check_);
    // A hidden label takes no room in the layout, so the texts have less width once the tile is
    // selected.
    check_->setVisible(false);
    applyColors();
}

QString ImportSourceTile::title() const { return title_->text(); }

void ImportSourceTile::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    check_->setVisible(selected);
    applyColors();
    // The labels are already up to date here; this repaints the border and the fill, which only
    // paintEvent() draws.
    update();
}

QSize ImportSourceTile::sizeHint() const { return layout()->sizeHint(); }

void ImportSourceTile::applyColors() {
    const ThemeColors& colors = ThemeColors::of(this);
    const QColor accent = colors.primary;
    const auto color = [](QLabel* label, const QColor& c) {
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(c)));
    };
    color(icon_, selected_ ? accent : colors.secondaryText);
    color(title_, selected_ ? accent : colors.onSurface);
    color(subtitle_, colors.secondaryText);
    color(check_, accent);
}

void ImportSourceTile::paintEvent(QPaintEvent*) {
    const ThemeColors& colors = ThemeColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal borderWidth = selected_ ? 2.0 : 1.0;
    // A pen is centred on its path, so the frame moves in by half the border width: 1 for the
    // selected border of 2, 0.5 for the other. Without this the outer half of the stroke would be
    // cut off at the widget's edge.
    const QRectF frame = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    QColor fill = colors.surface;
    // Mixes 8 % of the accent into the surface, e.g. 1.0 and 0.5 give 0.92 + 0.04 = 0.96. The
    // weights add up to 1, so a channel stays within 0 to 1. Selection wins over hover.
    if (selected_)
        fill = QColor::fromRgbF(fill.redF() * 0.92 + colors.primary.redF() * 0.08,
                                fill.greenF() * 0.92 + colors.primary.greenF() * 0.08,
                                fill.blueF() * 0.92 + colors.primary.blueF() * 0.08);
    else if (underMouse())
        fill = colors.dark ? fill.lighter(115) : fill.darker(103);
    painter.setBrush(fill);
    painter.setPen(QPen(selected_ ? colors.primary : colors.outline, borderWidth));
    painter.drawRoundedRect(frame, 12, 12);
}

// The label colours are fixed values inside style sheets and would keep the old theme, while
// paintEvent() reads the theme anew each time.
void ImportSourceTile::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && icon_)
        applyColors();
}

}  // namespace lockmere
