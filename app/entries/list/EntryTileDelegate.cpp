/*
 * Measures and paints the rows of the entry list and answers tooltip requests over them. Painting
 * and the tooltip's hit test both take their rectangles from EntryTileLayout::of, so a badge is
 * hit where it is drawn. heightFor repeats the height sums of that function for the size hint, and
 * the two must change together. Content and swipe offset are read afresh from the view and its
 * model on each call. For a swiped row the pane is painted first, and the entry is then painted
 * over it, shifted by the offset.
 */
#include "app/entries/list/EntryTileDelegate.h"

#include "app/entries/list/EntryListModel.h"
#include "app/entries/list/EntryListView.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/ColorHelpers.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace lockmere {

namespace {

// Measures in pixels. The text column begins 16 + 44 + 14 = 74 after the row's left edge and ends
// 16 + 20 + 8 = 44 before row.right(), which leaves room for the icon box and the chevron.
constexpr int kPadH = 16;
constexpr int kPadV = 10;
constexpr int kLeading = 44;
constexpr int kLeadingGap = 14;
constexpr int kTitleLine = 20;
constexpr int kTitleBadge = 16;
constexpr int kBadgeGap = 4;
constexpr int kSubtitleGap = 2;
constexpr int kSubtitleLine = 18;
constexpr int kCategoryGap = 8;
constexpr int kCategoryPad = 8;
constexpr int kTagsGap = 4;
constexpr int kChipHeight = 20;
constexpr int kChipPad = 6;
constexpr int kChipSpacing = 4;
constexpr int kRunSpacing = 2;
constexpr int kChevron = 20;
constexpr int kChevronGap = 8;

QFont titleFont() { return AppFonts::text(15, QFont::DemiBold); }
QFont subtitleFont() { return AppFonts::text(13); }
QFont categoryFont() { return AppFonts::text(11, QFont::Medium); }
QFont chipFont() { return AppFonts::text(11); }

// Text widths rounded up, so that a text laid out at its own width is never cut.
int textWidth(const QFont& font, const QString& text) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

QString fitted(const QFont& font, const QString& text, int width) {
    // Measured with the same rounding as the layout, so a text whose box was made to its own width
    // comes back whole; only a narrower box gives an ellipsis.
    if (textWidth(font, text) <= width)
        return text;
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
}

// paintEntry pairs these texts with the laid-out rectangles by index, so layout and painting must
// both get them from here, in this order.
QStringList chipTexts(const EntryTileContent& content) {
    QStringList texts = content.tagChips;
    if (content.moreTagsChip)
        texts.append(*content.moreTagsChip);
    return texts;
}

int textLeft(const QRect& row) { return row.left() + kPadH + kLeading + kLeadingGap; }
// For a 400 px row starting at 0, row.right() is 399 and the text column runs from 74 to 355, a
// width of 281.
int textRight(const QRect& row) { return row.right() - kPadH - kChevron - kChevronGap; }

// Lays out the chips in runs from `top`; returns their rectangles.
QList<QRect> layoutChips(const QStringList& texts, int left, int right, int top) {
    QList<QRect> rects;
    int x = left;
    int y = top;
    for (const auto& text : texts) {
        // A chip wider than the column is cut down to it, and paintEntry then elides its text.
        const int w = std::min(textWidth(chipFont(), text) + 2 * kChipPad, right - left);
        // The first chip of a run never wraps, or a very wide one would leave an empty run above
        // it. Between 74 and 355, three chips of 120 px start at 74 and 198, and the third, at
        // 322, would end at 442, so it moves to x = 74 and 22 px down.
        if (x > left && x + w > right) {
            x = left;
            y += kChipHeight + kRunSpacing;
        }
        rects.append(QRect(x, y, w, kChipHeight));
        x += w + kChipSpacing;
    }
    return rects;
}

}  // namespace

// All rectangles are in the coordinates of the given row, so a caller that passes a shifted row
// gets a shifted layout.
EntryTileLayout EntryTileLayout::of(const QRect& row, const EntryTileContent& content) {
    EntryTileLayout layout;
    const int left = textLeft(row);
    const int right = textRight(row);
    int blockHeight = kTitleLine;
    QList<QRect> chips;
    if (content.subtitle)
        blockHeight += kSubtitleGap + kSubtitleLine;
    if (!content.tagChips.isEmpty()) {
        // Laid out from 0 for now: where the text block starts depends on its height, which
        // depends on how many runs the chips need. They are moved into place at the end.
        chips = layoutChips(chipTexts(content), left, right, 0);
        // QRect::bottom() is the last pixel inside the rectangle, so the height of the runs is
        // bottom() + 1: 20 for one run, 42 for two.
        blockHeight += kTagsGap + chips.last().bottom() + 1;
    }
    // The shorter of icon box and text block is centred against the taller. Title and subtitle
    // take 20 + 2 + 18 = 40, so the text starts 2 px below the top of the 44 px box. One run of
    // chips makes that 64, and the box moves down by 10.
    const int contentHeight = std::max(kLeading, blockHeight);
    const int top = row.top() + kPadV + (contentHeight - blockHeight) / 2;
    layout.leading = QRect(row.left() + kPadH, row.top() + kPadV + (contentHeight - kLeading) / 2, kLeading, kLeading);
    // Centred on the full row height, unlike the icon box, which follows the content height. The +
    // 1 is needed because right() is itself inside the row.
    layout.chevron =
        QRect(row.right() - kPadH - kChevron + 1, row.top() + (row.height() - kChevron) / 2, kChevron, kChevron);

    // Title, then its badges right after the (possibly elided) text.
    int badgesWidth = 0;
    const QList<EntryTileLayout::Badge> kinds = [&] {
        QList<EntryTileLayout::Badge> k;
        if (content.favorite)
            k.append(Badge::favorite);
        if (content.hasOtp)
            k.append(Badge::otp);
        if (content.reused)
            k.append(Badge::reused);
        return k;
    }();
    badgesWidth = static_cast<int>(kinds.size()) * (kTitleBadge + kBadgeGap);
    // The badges get their room first and the title is elided to fit: two badges reserve 2 * 20 =
    // 40 of 281 px, which leaves 241. A shorter title keeps its own width, so the badges follow
    // right behind the text.
    const int titleWidth = std::min(textWidth(titleFont(), content.title), std::max(0, right - left - badgesWidth));
    layout.title = QRect(left, top, titleWidth, kTitleLine);
    int x = left + titleWidth + kBadgeGap;
    for (const auto kind : kinds) {
        layout.badges.append({kind, QRect(x, top + (kTitleLine - kTitleBadge) / 2, kTitleBadge, kTitleBadge)});
        x += kTitleBadge + kBadgeGap;
    }

    int y = top + kTitleLine;
    if (content.subtitle) {
        y += kSubtitleGap;
        int subtitleRight = right;
        if (content.categoryBadge) {
            const int badgeWidth = textWidth(categoryFont(), *content.categoryBadge) + 2 * kCategoryPad;
            // The subtitle gives way to the category badge: with a badge of 60 px in 281, it gets
            // at most 281 - 60 - 8 = 213.
            const int subtitleWidth = std::min(textWidth(subtitleFont(), *content.subtitle),
                                               std::max(0, right - left - badgeWidth - kCategoryGap));
            layout.subtitle = QRect(left, y, subtitleWidth, kSubtitleLine);
            const int badgeLeft = left + subtitleWidth + kCategoryGap;
            // If the badge alone is wider than the column, the subtitle has shrunk to 0 and the
            // badge is cut at the right edge.
            layout.categoryBadge = QRect(badgeLeft, y, std::min(badgeWidth, right - badgeLeft), kSubtitleLine);
        } else {
            layout.subtitle = QRect(left, y, subtitleRight - left, kSubtitleLine);
        }
        y += kSubtitleLine;
    }
    if (!chips.isEmpty()) {
        y += kTagsGap;
        for (const auto& chip : chips)
            layout.tagChips.append(chip.translated(0, y));
    }
    return layout;
}

int EntryTileLayout::heightFor(int width, const EntryTileContent& content) {
    // The height of 0 does no harm, because only the left and right edges are used to place the
    // chips.
    const QRect row(0, 0, width, 0);
    int blockHeight = kTitleLine;
    if (content.subtitle)
        blockHeight += kSubtitleGap + kSubtitleLine;
    if (!content.tagChips.isEmpty())
        blockHeight += kTagsGap + layoutChips(chipTexts(content), textLeft(row), textRight(row), 0).last().bottom() + 1;
    // A row with just a title, or a title and subtitle, is 44 + 2 * 10 = 64 px high; one run of
    // chips makes it 64 + 20 = 84.
    return std::max(kLeading, blockHeight) + 2 * kPadV;
}

EntryTileDelegate::EntryTileDelegate(EntryListView* view) : QStyledItemDelegate(view), view_(view) {}

QSize EntryTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // Taken from the viewport, since chips wrap by width: a different width here than when
    // painting could give a height that does not match the runs drawn.
    const int width = view_->viewport()->width();
    if (index.data(EntryListModel::SpinnerRole).toBool())
        return {width, kSpinnerRowHeight};
    return {width, EntryTileLayout::heightFor(width, view_->entryModel()->contentAt(index.row()))};
}

void EntryTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const QRect rect = option.rect;
    if (index.data(EntryListModel::SpinnerRole).toBool()) {
        paintSpinner(painter, rect);
        painter->restore();
        return;
    }
    const EntryTileContent content = view_->entryModel()->contentAt(index.row());
    const int offset = view_->swipeOffset(index.row());
    if (offset != 0) {
        paintPanes(painter, rect, offset, content.favorite);
        // Keeps the shifted entry from drawing beyond its own row.
        painter->setClipRect(rect);
    }
    const ThemeColors& c = ThemeColors::of(view_);
    const QRect moved = rect.translated(offset, 0);
    // This opaque fill hides the pane beneath wherever the entry still lies, leaving just the
    // strip it has moved away from.
    painter->fillRect(moved, c.pageBackground);
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(moved, withOpacity(c.onSurface, 0.04));
    paintEntry(painter, moved, content);
    painter->restore();
}

void EntryTileDelegate::paintEntry(QPainter* p, const QRect& rect, const EntryTileContent& content) const {
    const ThemeColors& c = ThemeColors::of(view_);
    const EntryTileLayout layout = EntryTileLayout::of(rect, content);

    // Leading icon box, tinted and bordered in the accent green.
    QPainterPath box;
    // The inset of half a pixel puts the 1 px border on whole pixels, so it comes out sharp and
    // stays within the box.
    box.addRoundedRect(QRectF(layout.leading).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p->fillPath(box, withOpacity(c.primary, 0.12));
    p->setPen(QPen(withOpacity(c.primary, 0.35), 1));
    p->drawPath(box);
    p->setFont(AppFonts::icon(22));
    p->setPen(c.primary);
    p->drawText(layout.leading, Qt::AlignCenter, QString(QChar(content.icon)));

    // Title line.
    p->setFont(titleFont());
    p->setPen(c.onSurface);
    p->drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter, fitted(p->font(), content.title, layout.title.width()));
    // The glyphs are drawn at the size of their boxes, 16 px, as the layout reserved it.
    p->setFont(AppFonts::icon(kTitleBadge));
    for (const auto& [kind, r] : layout.badges) {
        switch (kind) {
            case EntryTileLayout::Badge::favorite:
                p->setPen(c.warning);
                p->drawText(r, Qt::AlignCenter, QString(QChar(icons::star)));
                break;
            case EntryTileLayout::Badge::otp:
                p->setPen(c.primary);
                p->drawText(r, Qt::AlignCenter, QString(QChar(icons::timer)));
                break;
            case EntryTileLayout::Badge::reused:
                p->setPen(c.warning);
                p->drawText(r, Qt::AlignCenter, QString(QChar(icons::filterNone)));
                break;
        }
    }

    // Subtitle and category badge.
    if (content.subtitle) {
        p->setFont(subtitleFont());
        p->setPen(c.secondaryText);
        p->drawText(layout.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
                    fitted(p->font(), *content.subtitle, layout.subtitle.width()));
        // A very narrow row can leave the badge no width at all; it is then not drawn.
        if (content.categoryBadge && layout.categoryBadge.width() > 0) {
            QPainterPath badge;
            badge.addRoundedRect(QRectF(layout.categoryBadge), 10, 10);
            p->fillPath(badge, withOpacity(c.primary, 0.15));
            p->setFont(categoryFont());
            p->setPen(c.primary);
            p->drawText(layout.categoryBadge.adjusted(kCategoryPad, 0, -kCategoryPad, 0), Qt::AlignCenter,
                        fitted(p->font(), *content.categoryBadge, layout.categoryBadge.width() - 2 * kCategoryPad));
        }
    }

    // Tag chips: small and grey.
    const QStringList chips = chipTexts(content);
    p->setFont(chipFont());
    // Runs over the rectangles, not the texts: an entry without tags has no rectangles and draws
    // nothing.
    for (qsizetype i = 0; i < layout.tagChips.size(); ++i) {
        const QRect& r = layout.tagChips[i];
        QPainterPath chip;
        chip.addRoundedRect(QRectF(r), 6, 6);
        p->fillPath(chip, c.outline);
        // The light theme's grey reads at 4.35:1 on the chip's fill: a shade darker there.
        p->setPen(readableOn(c.secondaryText, c.outline));
        p->drawText(r.adjusted(kChipPad, 0, -kChipPad, 0), Qt::AlignCenter,
                    fitted(p->font(), chips[i], r.width() - 2 * kChipPad));
    }

    p->setFont(AppFonts::icon(kChevron));
    p->setPen(withOpacity(c.onSurface, 0.3));
    p->drawText(layout.chevron, Qt::AlignCenter, QString(QChar(icons::chevronRight)));
}

void EntryTileDelegate::paintPanes(QPainter* p, const QRect& rect, int offset, bool favorite) const {
    const int pane = view_->paneWidth();
    QRect area;
    const ThemeColors& c = ThemeColors::of(view_);
    QColor color;
    QColor onColor;
    char16_t icon;
    QString text;
    // The pane keeps its full width and its place at the row's edge at any offset, so its icon and
    // text stand still while the entry slides away from them.
    if (offset > 0) {
        area = QRect(rect.left(), rect.top(), pane, rect.height());
        color = c.warning;
        onColor = c.onWarning;
        // Shows what the tap will do, not the present state: a favourite gets the outlined star
        // and "Entfernen".
        icon = favorite ? icons::starBorder : icons::star;
        text = favorite ? QStringLiteral("Entfernen") : QStringLiteral("Favorit");
    } else {
        // With a row of 400 px from 0 and a pane of 100, the area starts at 399 - 100 + 1 = 300
        // and covers 300 to 399.
        area = QRect(rect.right() - pane + 1, rect.top(), pane, rect.height());
        color = c.error;
        onColor = c.onError;
        icon = icons::deleteOutline;
        text = QString::fromUtf8("Löschen");
    }
    p->save();
    // Limits drawing to the uncovered strip. At an offset of 40 that is x from 0 to 39; at -40 it
    // starts at 399 - 40 + 1 = 360 and is 40 wide.
    p->setClipRect(offset > 0 ? QRect(rect.left(), rect.top(), offset, rect.height())
                              : QRect(rect.right() + offset + 1, rect.top(), -offset, rect.height()));
    p->fillRect(area, color);
    // White reads on neither the orange nor the red of the dark theme.
    p->setPen(onColor);
    // Icon and label are stacked around the middle: the icon's box spans 22 px above to 2 px below
    // it, and the label takes the next 18.
    const int middle = area.center().y();
    p->setFont(AppFonts::icon(22));
    p->drawText(QRect(area.left(), middle - 22, area.width(), 24), Qt::AlignCenter, QString(QChar(icon)));
    p->setFont(AppFonts::text(12, QFont::Medium));
    p->drawText(QRect(area.left(), middle + 2, area.width(), 18), Qt::AlignCenter, text);
    p->restore();
}

void EntryTileDelegate::paintSpinner(QPainter* p, const QRect& rect) const {
    const ThemeColors& c = ThemeColors::of(view_);
    const QRectF circle(rect.center().x() - 10, rect.center().y() - 10, 20, 20);
    p->setPen(QPen(c.outline, 2.5));
    p->drawEllipse(circle);
    p->setPen(QPen(c.primary, 2.5, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, from three o'clock and counter-clockwise.
    // This one begins at the top and, being negative, runs 100 degrees clockwise over the grey
    // ring.
    p->drawArc(circle, 90 * 16, -100 * 16);
}

bool EntryTileDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip && index.isValid() && !index.data(EntryListModel::SpinnerRole).toBool()) {
        const EntryTileContent content = view_->entryModel()->contentAt(index.row());
        // Shifted like the painted entry, so the hit area follows the badge on a swiped row.
        const QRect rect = option.rect.translated(view_->swipeOffset(index.row()), 0);
        for (const auto& [kind, r] : EntryTileLayout::of(rect, content).badges) {
            if (kind == EntryTileLayout::Badge::reused && r.contains(event->pos())) {
                QToolTip::showText(event->globalPos(), QStringLiteral("Passwort wird mehrfach verwendet"), view, r);
                return true;
            }
        }
        // Anywhere else on an entry row an open tooltip is taken away, and the event counts as
        // handled, so the base class shows none of its own.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

}  // namespace lockmere
