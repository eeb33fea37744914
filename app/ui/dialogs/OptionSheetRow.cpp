/*
 * Lays out a clickable row from labels inside an abstract button. The button supplies the click
 * handling, while the labels draw the content and let mouse events pass through to it. Entering
 * and leaving flip a hover flag, which paintEvent turns into a faint tint behind the labels.
 */
#include "app/ui/dialogs/OptionSheetRow.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace lockmere {

OptionSheetRow::OptionSheetRow(char16_t icon, const QString& title, const QString& subtitle, bool current,
                               std::optional<QColor> checkColor, QWidget* parent)
    : QAbstractButton(parent), current_(current), checkColor_(std::move(checkColor)) {
    // The button's own text is not painted, since paintEvent draws just the tint; the title is
    // seen through title_.
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 10, 24, 10);
    layout->setSpacing(16);
    // A zero icon means none, and the title then starts at the left margin.
    if (icon) {
        auto* glyph = new QLabel(glyphText(icon), this);
        glyph->setFont(AppFonts::icon(24));
        glyph->setProperty("role", QStringLiteral("secondary"));
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(glyph);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    title_ = new QLabel(title, this);
    title_->setFont(AppFonts::text(16, current ? QFont::DemiBold : QFont::Normal));
    // Without this the label would be the target of the mouse events instead of the button beneath
    // it.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(title_);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle, this);
        sub->setFont(AppFonts::text(13));
        sub->setProperty("role", QStringLiteral("secondary"));
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Narrow windows: the subtitle takes a second line instead of losing its end.
        sub->setWordWrap(true);
        column->addWidget(sub);
    }
    layout->addLayout(column, 1);
    // The label exists on rows that are not current too, with empty text. Its fixed width reserves
    // the same space, so the text columns of all rows end at the same place.
    check_ = new QLabel(current ? glyphText(icons::check) : QString(), this);
    check_->setFont(AppFonts::icon(24));
    check_->setFixedWidth(24);
    check_->setAttribute(Qt::WA_TransparentForMouseEvents);
    check_->setStyleSheet(
        QStringLiteral("color: %1;").arg(cssColor(checkColor_.value_or(ThemeColors::of(nullptr).primary))));
    layout->addWidget(check_);
}

QString OptionSheetRow::title() const { return title_->text(); }

// Derived from the layout, as a plain abstract button does not size itself to child widgets. The
// minimum applies per dimension: a layout hint of 200 by 60 becomes 240 by 60.
QSize OptionSheetRow::sizeHint() const { return layout()->sizeHint().expandedTo(QSize(240, 52)); }

void OptionSheetRow::paintEvent(QPaintEvent*) {
    if (!hovered_)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), withOpacity(ThemeColors::of(this).onSurface, 0.05));
}

void OptionSheetRow::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    // The flag alone changes nothing on screen; the repaint makes the tint appear.
    update();
    QAbstractButton::enterEvent(event);
}

void OptionSheetRow::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace lockmere
