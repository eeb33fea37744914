/*
 * Lays out and paints the two kinds of settings row, which share the helpers for the icon label
 * and the text column. The child labels carry the visible content, while the rows themselves add
 * height rules, theme colours and, for the tappable one, a hover and press tint. Colours are
 * written into the labels' style sheets, so they are set once at the end of construction and again
 * on each palette or style change. The switch row reports a flip through its signal and shows the
 * new value after its owner calls setValue.
 */
#include "app/shell/settings/SettingsTile.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/ToggleSwitch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace lockmere {

namespace {

// The label lets mouse events through; otherwise a click on the icon would land on the label and
// not on the row beneath it.
QLabel* glyphLabel(char16_t icon, QWidget* parent) {
    auto* label = new QLabel(glyphText(icon), parent);
    label->setFont(AppFonts::icon(24));
    label->setFixedWidth(40);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Title and subtitle stacked; the subtitle wraps.
QVBoxLayout* textColumn(QLabel*& title, QLabel*& subtitle, const QString& titleText, const QString& subtitleText,
                        QWidget* parent) {
    // The column has no parent yet; the row's layout takes ownership when the caller adds it. The
    // labels belong to `parent` from the start and are handed back through the two reference
    // parameters.
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    title = new QLabel(titleText, parent);
    title->setFont(AppFonts::text(16));
    // Titles can hold user text such as a vault name, so markup characters in them must appear
    // literally.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    subtitle = new QLabel(subtitleText, parent);
    subtitle->setFont(AppFonts::text(14));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    // applyColors leaves the subtitle's colour alone; this property marks the label for style
    // rules that select on it.
    subtitle->setProperty("role", QStringLiteral("secondary"));
    subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(title);
    column->addWidget(subtitle);
    return column;
}

}  // namespace

SettingsTile::SettingsTile(char16_t icon, const QString& title, const QString& subtitle,
                           std::optional<QColor> titleColor, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), titleColor_(std::move(titleColor)) {
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag the surrounding layout would not ask heightForWidth, and wrapped text
    // could be cut off.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The button's own text stays empty because labels show the content, so assistive tools need
    // the name set here. setTitle keeps it in step.
    setAccessibleName(title);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(16);
    iconLabel_ = glyphLabel(icon, this);
    layout->addWidget(iconLabel_);
    // Stretch 1 gives the text all width left over by the fixed-width icon and chevron.
    layout->addLayout(textColumn(title_, subtitle_, title, subtitle, this), 1);
    chevron_ = glyphLabel(icons::chevronRight, this);
    chevron_->setFixedWidth(24);
    layout->addWidget(chevron_);
    // Must follow the creation of the icon, title and chevron labels, whose pointers it uses.
    applyColors();
}

// The colour survives the change, since it sits in the label's style sheet and not in the glyph
// text.
void SettingsTile::setIcon(char16_t icon) {
    icon_ = icon;
    iconLabel_->setText(glyphText(icon));
}

void SettingsTile::setTitle(const QString& title) {
    title_->setText(title);
    setAccessibleName(title);
}

void SettingsTile::setSubtitle(const QString& subtitle) { subtitle_->setText(subtitle); }

QString SettingsTile::title() const { return title_->text(); }

QString SettingsTile::subtitle() const { return subtitle_->text(); }

QSize SettingsTile::sizeHint() const { return layout()->sizeHint().expandedTo(QSize(240, 64)); }

// The layout's height includes its 10 pixel margins. Content needing 50 pixels still gives a row
// of 64, content needing 90 gives 90.
int SettingsTile::heightForWidth(int width) const { return qMax(64, layout()->totalHeightForWidth(width)); }

// Replaces the button's painting entirely: an idle row draws nothing itself, and the labels paint
// on top of the tint. A pressed row takes the stronger tint even while hovered.
void SettingsTile::paintEvent(QPaintEvent*) {
    if (!hovered_ && !isDown())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(ThemeColors::of(this).onSurface, isDown() ? 0.08 : 0.04));
}

void SettingsTile::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsTile::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SettingsTile::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColors();
    QAbstractButton::changeEvent(event);
}

// A given title colour also tints the icon, while the chevron keeps the theme's hint colour.
void SettingsTile::applyColors() {
    const ThemeColors& c = ThemeColors::of(this);
    const QString icon = cssColor(titleColor_.value_or(c.secondaryText));
    iconLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(icon));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(titleColor_.value_or(c.onSurface))));
    chevron_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c.hint)));
}

SettingsSwitchTile::SettingsSwitchTile(char16_t icon, const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(16);
    iconLabel_ = glyphLabel(icon, this);
    layout->addWidget(iconLabel_);
    layout->addLayout(textColumn(title_, subtitle_, title, subtitle, this), 1);
    switch_ = new ToggleSwitch(this);
    switch_->setAccessibleName(title);
    layout->addWidget(switch_);
    // Listens to clicked, which Qt emits for user action and not for setChecked, so setValue
    // cannot start another round.
    connect(switch_, &QAbstractButton::clicked, this, [this] {
        // The row shows what the owner decides: the flip is reported, the shown value stays until
        // the owner sets it.
        const bool wanted = switch_->isChecked();
        // The button has already flipped by now. Going from off to on, `wanted` is true, the
        // switch returns to off, and then true is reported. The reset has to come before the
        // signal, or it would undo a value the owner sets directly in its handler.
        setValue(!wanted);
        emit toggled(wanted);
    });
    applyColors();
}

int SettingsSwitchTile::heightForWidth(int width) const { return qMax(64, layout()->totalHeightForWidth(width)); }

QString SettingsSwitchTile::title() const { return title_->text(); }

QString SettingsSwitchTile::subtitle() const { return subtitle_->text(); }

void SettingsSwitchTile::setValue(bool value) {
    // Keeps the switch's own toggled signal from reaching listeners attached through toggle().
    const QSignalBlocker block(switch_);
    switch_->setChecked(value);
}

void SettingsSwitchTile::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColors();
    QWidget::changeEvent(event);
}

void SettingsSwitchTile::applyColors() {
    const ThemeColors& c = ThemeColors::of(this);
    iconLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c.secondaryText)));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c.onSurface)));
}

}  // namespace lockmere
