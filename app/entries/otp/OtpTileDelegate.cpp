/*
 * Draws the OTP rows straight onto the view's painter, reading each value from the model's roles
 * as a row is painted. sizeHint sets the row height from fonts and padding, cardRect takes the gap
 * and side margins off again, and paint lays icon, text lines and ring inside what is left. The
 * code text comes from the model, but the seconds for the ring are worked out from the clock on
 * each paint, so the ring moves only when the row is repainted. Category icons are kept in a cache
 * that the const paint path fills.
 */
#include "app/entries/otp/OtpTileDelegate.h"

#include "app/core/time/Clock.h"
#include "app/entries/otp/OtpCountdownRing.h"
#include "app/entries/otp/OtpListModel.h"
#include "app/entries/otp/Totp.h"
#include "app/entries/widgets/CategoryIcon.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace lockmere {

namespace {

constexpr int kMarginH = 16;  // card to row edge
constexpr int kCardGap = 8;   // between cards
constexpr int kPadLeft = 16;
constexpr int kPadRight = 12;
constexpr int kCardPadV = 12;
constexpr int kCardIcon = 26;
constexpr int kIconGap = 14;
constexpr int kLineGap = 2;

QFont cardTitleFont() { return AppFonts::text(15, QFont::Medium); }
QFont usernameFont() { return AppFonts::text(13); }
// The app's own family stays first in the list, and the monospace family is the fallback when it
// can't be used.
QFont codeFont() {
    QFont font = AppFonts::text(26, QFont::Bold, 2);
    font.setFamilies({AppFonts::textFamily(), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

int lineHeight(const QFont& font) { return QFontMetrics(font).height(); }

}  // namespace

// Half of the gap goes above the card and half below, so two neighbours add up to the full 8
// pixels. A row of 400 by 100 at (0, 0) gives a card of 368 by 92 at (16, 4).
QRect OtpTileDelegate::cardRect(const QRect& row) {
    return row.adjusted(kMarginH, kCardGap / 2, -kMarginH, -kCardGap / 2);
}

QSize OtpTileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Every row has room for a username line, so that all rows are one height.
    const int content =
        lineHeight(cardTitleFont()) + kLineGap + lineHeight(codeFont()) + kLineGap + lineHeight(usernameFont());
    // The ring sets the lower limit: with small fonts the row is still 40 + 24 + 8 = 72 pixels
    // high. The gap is added here because cardRect subtracts it.
    return {option.rect.width(), std::max(content, kRingSize) + 2 * kCardPadV + kCardGap};
}

QPixmap OtpTileDelegate::categoryPixmap(const QString& category, qreal dpr) const {
    // Keyed by the colour too: the accent differs between the themes.
    const QColor accent = ThemeColors::of(nullptr).primary;
    // The pixel ratio is part of the key because the pixmap is rendered for it, so screens of
    // different scale each get their own. Cached pixmaps stay for the life of the delegate.
    const QString key = category + QLatin1Char('@') + QString::number(dpr) + accent.name();
    auto it = icons_.constFind(key);
    if (it == icons_.constEnd())
        it = icons_.insert(key, glyphIcon(categoryIcon(category), accent).pixmap(QSize(kCardIcon, kCardIcon), dpr));
    return *it;
}

void OtpTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ThemeColors& colors = ThemeColors::of(option.widget);
    const QRect card = cardRect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    QPainterPath path;
    // The half pixel inset puts the 1 pixel outline on pixel centres. On whole coordinates
    // antialiasing would smear it over two pixels.
    path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->fillPath(path, colors.surface);
    if (option.state & QStyle::State_MouseOver)
        painter->fillPath(path, withOpacity(colors.primary, 0.06));
    // The row state alone is not enough: the view itself must hold the keyboard focus before the
    // outline takes the accent colour.
    const bool focused = (option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus();
    painter->setPen(QPen(focused ? colors.primary : colors.outline, 1));
    painter->drawPath(path);

    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QRect icon(card.left() + kPadLeft, card.center().y() - kCardIcon / 2, kCardIcon, kCardIcon);
    painter->drawPixmap(icon, categoryPixmap(index.data(OtpListModel::CategoryRole).toString(), dpr));

    const qint64 period = index.data(OtpListModel::PeriodRole).toLongLong();
    // QRect::right() is the last pixel inside, one less than left plus width, hence the + 1. With
    // a card ending at 383 the ring covers 332 to 371, which leaves exactly 12 pixels.
    const QRect ring(card.right() - kPadRight - kRingSize + 1, card.center().y() - kRingSize / 2, kRingSize, kRingSize);
    // A missing period reads as 0, and otpSecondsLeft answers 0 for that instead of dividing by
    // it.
    paintOtpRing(*painter, ring, period, otpSecondsLeft(period, Clock::nowMs()));

    const int left = icon.right() + 1 + kIconGap;
    // The text column ends 14 pixels before the ring. In a very narrow row the difference is
    // negative, so it is held at 0.
    const int width = std::max(0, ring.left() - 14 - left);
    const QString username = index.data(OtpListModel::UsernameRole).toString();
    const int titleH = lineHeight(cardTitleFont());
    const int codeH = lineHeight(codeFont());
    const int userH = username.isEmpty() ? 0 : lineHeight(usernameFont()) + kLineGap;
    // The lines are centred as one block. userH includes the gap above the username and is 0
    // without one, so two lines sit in the middle of a row that is still full height.
    int y = card.center().y() - (titleH + kLineGap + codeH + userH) / 2;

    painter->setFont(cardTitleFont());
    painter->setPen(colors.onSurface);
    const QString title = index.data(Qt::DisplayRole).toString();
    painter->drawText(QRect(left, y, width, titleH), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(cardTitleFont()).elidedText(title, Qt::ElideRight, width));
    y += titleH + kLineGap;

    painter->setFont(codeFont());
    painter->setPen(colors.primary);
    // Unlike title and username, the code is not elided.
    painter->drawText(QRect(left, y, width, codeH), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(OtpListModel::CodeTextRole).toString());
    y += codeH + kLineGap;

    if (!username.isEmpty()) {
        painter->setFont(usernameFont());
        painter->setPen(colors.hint);
        painter->drawText(QRect(left, y, width, userH - kLineGap), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(usernameFont()).elidedText(username, Qt::ElideRight, width));
    }
    // Pairs with the save above, so pen, font and render hint do not carry over to whatever is
    // painted next.
    painter->restore();
}

}  // namespace lockmere
