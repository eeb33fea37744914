/*
 * Builds one card from a single breach result and paints its frame. The sign of the count drives
 * everything that varies with the outcome: toneOf and glyphOf choose colour and icon,
 * statusTextFor the wording, and borderColor the frame. The labels are filled once in the
 * constructor and have no setter, so a changed result needs a new card, while the frame is drawn
 * again from the current theme at each paint.
 */
#include "app/entries/breach/BreachResultCard.h"

#include "app/ui/strength/PasswordStrengthMeter.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace lockmere {

namespace {

QColor toneOf(qint64 count) {
    if (count > 0)
        return ThemeColors::of(nullptr).error;
    return count == 0 ? ThemeColors::of(nullptr).primary : ThemeColors::of(nullptr).warning;
}

char16_t glyphOf(qint64 count) {
    if (count > 0)
        return icons::warning;
    return count == 0 ? icons::checkCircle : icons::cloudOff;
}

// A rounded square tinted in the tone, holding the glyph.
QLabel* iconBox(qint64 count, QWidget* parent) {
    const QColor tone = toneOf(count);
    auto* box = new QLabel(parent);
    box->setFixedSize(40, 40);
    box->setAlignment(Qt::AlignCenter);
    box->setPixmap(glyphIcon(glyphOf(count), tone).pixmap(22, 22));
    box->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(cssColor(withOpacity(tone, 0.12))));
    return box;
}

}  // namespace

QString BreachResultCard::statusTextFor(qint64 count) {
    if (count > 0)
        return formatBreachCount(count) + QStringLiteral(" Mal in Datenlecks gefunden");
    if (count == 0)
        return QStringLiteral("Nicht in Datenlecks gefunden");
    return QStringLiteral("Prüfung nicht möglich (API-Fehler)");
}

// Of the result only the count is stored, because painting needs it later; title, username and
// strength go straight into child widgets. The result therefore need not outlive this call.
BreachResultCard::BreachResultCard(const BreachResult& result, std::function<void()> onEdit, QWidget* parent)
    : QWidget(parent), count_(result.count) {
    setObjectName(QStringLiteral("breachResultCard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 8, 12);
    row->setSpacing(12);
    // Aligned to the top so that the icon stays beside the title when a wrapped status text makes
    // the card taller.
    row->addWidget(iconBox(count_, this), 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* title = new QLabel(result.entry.title, this);
    title->setFont(AppFonts::text(15, QFont::DemiBold));
    // Without this, QLabel's automatic format detection could render a title that contains markup
    // as rich text instead of showing it as typed.
    title->setTextFormat(Qt::PlainText);
    column->addWidget(title);
    if (result.entry.username && !result.entry.username->isEmpty()) {
        auto* username = new QLabel(*result.entry.username, this);
        username->setTextFormat(Qt::PlainText);
        username->setProperty("role", QStringLiteral("muted"));
        username->setFont(AppFonts::text(13));
        column->addWidget(username);
    }
    status_ = new QLabel(statusTextFor(count_), this);
    status_->setFont(AppFonts::text(13, count_ > 0 ? QFont::Medium : QFont::Normal));
    status_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(toneOf(count_))));
    status_->setWordWrap(true);
    column->addWidget(status_);
    auto* meter = new PasswordStrengthMeter(result.strength, false, this);
    column->addSpacing(4);
    column->addWidget(meter);
    row->addLayout(column, 1);

    if (count_ > 0) {
        // The callback is moved into the button only for a found password. For a count of 0 or -1
        // it is dropped unused and edit_ stays null, so callers of editButton() must check for
        // null.
        edit_ = new IconActionButton(icons::edit, QStringLiteral("Passwort ändern"), std::move(onEdit),
                                     ThemeColors::of(this).warning, this);
        row->addWidget(edit_, 0, Qt::AlignVCenter);
    }
}

QString BreachResultCard::statusText() const { return status_->text(); }

QColor BreachResultCard::borderColor() const {
    if (count_ > 0)
        return ThemeColors::of(this).error;
    return count_ == 0 ? ThemeColors::of(this).outline : ThemeColors::of(this).warning;
}

void BreachResultCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The pen is centred on the path. Moving the path in by half a pixel keeps a 1.0 wide line,
    // which reaches 0.5 to each side, inside the widget instead of cutting it off at the edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(path, ThemeColors::of(this).surface);
    painter.setPen(QPen(borderColor(), count_ == 0 ? 1.0 : 1.5));
    painter.drawPath(path);
}

}  // namespace lockmere
