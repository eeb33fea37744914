/*
 * Builds the sheet that asks for a sort mode and hands the answer back to a coroutine. Each mode
 * in kSortModes becomes a row that paints itself; a click closes the sheet with the row's mode as
 * an integer in a QVariant. showSortSheet awaits that result and turns it back into a SortMode.
 */
#include "app/entries/list/SortSheet.h"

#include "app/ui/dialogs/BottomSheet.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/SheetHeader.h"

#include <QPainter>

namespace lockmere {

namespace {

char16_t sortModeGlyph(SortMode mode) {
    switch (mode) {
        case SortMode::alphabetical:
            return icons::sortByAlpha;
        case SortMode::lastModified:
            return icons::accessTime;
        case SortMode::created:
            return icons::dateRange;
    }
    // Reached for a value outside the named modes, so a glyph is still drawn.
    return icons::sort;
}

}  // namespace

SortModeRow::SortModeRow(SortMode mode, bool current, QWidget* parent)
    : QAbstractButton(parent), mode_(mode), current_(current) {
    setText(sortModeText(mode));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SortModeRow::sizeHint() const { return {240, 52}; }

void SortModeRow::paintEvent(QPaintEvent*) {
    const ThemeColors& c = ThemeColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered_)
        p.fillRect(rect(), withOpacity(c.onSurface, 0.05));
    const QColor fg = current_ ? ThemeColors::of(this).primary : c.onSurface;
    p.setFont(AppFonts::icon(24));
    p.setPen(current_ ? ThemeColors::of(this).primary : withOpacity(c.onSurface, 0.7));
    p.drawText(QRect(16, 0, 24, height()), Qt::AlignCenter, QString(QChar(sortModeGlyph(mode_))));
    p.setFont(AppFonts::text(16, current_ ? QFont::DemiBold : QFont::Normal));
    p.setPen(fg);
    // 72 leaves 32 px after the icon, which ends at 40; the 56 kept free on the right hold the
    // check mark with 16 px on both sides. At the hinted width of 240 the text gets 112 px.
    p.drawText(QRect(72, 0, width() - 72 - 56, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (current_) {
        p.setFont(AppFonts::icon(24));
        p.setPen(ThemeColors::of(this).primary);
        p.drawText(QRect(width() - 16 - 24, 0, 24, height()), Qt::AlignCenter, QString(QChar(icons::check)));
    }
}

void SortModeRow::enterEvent(QEnterEvent* event) {
    // The flag takes effect at the next paint, so update must follow the change.
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SortModeRow::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

QWidget* buildSortSheetContent(SortMode current) {
    QList<QWidget*> rows;
    for (const auto& info : kSortModes) {
        auto* row = new SortModeRow(info.mode, info.mode == current);
        QObject::connect(row, &QAbstractButton::clicked, row,
                         [row] { BottomSheet::closeFrom(row, QVariant::fromValue(static_cast<int>(row->mode()))); });
        rows.append(row);
    }
    return new SheetHeader(QStringLiteral("Sortierung"), rows);
}

QCoro::Task<std::optional<SortMode>> showSortSheet(const QWidget* context, SortMode current) {
    const QVariant result = co_await showBottomSheet(context, buildSortSheetContent(current));
    // An invalid variant means that no mode was picked. Testing validity and not the number keeps
    // a mode numbered 0 a real choice.
    if (!result.isValid())
        co_return std::nullopt;
    co_return static_cast<SortMode>(result.toInt());
}

}  // namespace lockmere
