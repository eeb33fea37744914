/*
 * Shows the vaults as a row of self-painted chips that scrolls sideways. setInputs builds a new
 * set of chips from the records at each call, and a chip keeps the state it was given. A click
 * changes nothing here: it emits visibilityToggled, and the chips look different after a later
 * setInputs brings the new state.
 */
#include "app/entries/list/VaultChipBar.h"

#include "app/entries/list/HorizontalWheel.h"
#include "app/entries/list/VaultListInputs.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace lockmere {

namespace {
constexpr int kHeight = 32;
constexpr int kBarPad = 12;
constexpr int kBarIcon = 18;
constexpr int kLock = 14;
constexpr int kBarGap = 6;
}  // namespace

// A firm vault gets the building glyph even if it is also shared; 0 stands for no glyph, and both
// sizeHint and paintEvent then leave out its space. A locked vault's chip is disabled and so emits
// no click.
VaultChip::VaultChip(const VaultRecord& record, bool visible, bool unlocked, QWidget* parent)
    : QAbstractButton(parent),
      id_(record.id),
      icon_(record.isFirmVault ? icons::business
            : record.isShared  ? icons::group
                               : char16_t(0)),
      selected_(visible),
      locked_(!unlocked) {
    setText(record.name);
    setFont(AppFonts::text(13));
    setEnabled(unlocked);
    setCursor(unlocked ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Must add up the same widths as paintEvent: a 60 px name with icon and lock needs 24 + 60 + 24 +
// 20 = 128.
QSize VaultChip::sizeHint() const {
    int w = 2 * kBarPad + QFontMetrics(font()).horizontalAdvance(text());
    if (icon_)
        w += kBarIcon + kBarGap;
    if (locked_)
        w += kLock + kBarGap;
    return {w, kHeight};
}

void VaultChip::paintEvent(QPaintEvent*) {
    const ThemeColors& c = ThemeColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset centres the 1 px border on pixels inside the widget, so its outer edge
    // is not cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    QColor fill = c.surface;
    QColor border = c.outline;
    QColor fg = c.onSurface;
    if (selected_) {
        fill = withOpacity(c.primary, c.chipSelectedOpacity);
        border = c.primary;
        fg = c.primary;
    }
    if (!isEnabled())
        fg = withOpacity(fg, 0.45);
    p.fillPath(path, fill);
    p.setPen(QPen(border, 1));
    p.drawPath(path);
    int x = kBarPad;
    if (icon_) {
        p.setFont(AppFonts::icon(kBarIcon));
        p.setPen(fg);
        p.drawText(QRect(x, 0, kBarIcon, height()), Qt::AlignCenter, QString(QChar(icon_)));
        x += kBarIcon + kBarGap;
    }
    p.setFont(font());
    p.setPen(fg);
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    p.drawText(QRect(x, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    x += textWidth + kBarGap;
    if (locked_) {
        p.setFont(AppFonts::icon(kLock));
        p.setPen(withOpacity(c.onSurface, 0.6));
        p.drawText(QRect(x, 0, kLock, height()), Qt::AlignCenter, QString(QChar(icons::lock)));
    }
}

VaultChipBar::VaultChipBar(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The 4 extra pixels match the row's margins of 2 above and below.
    setFixedHeight(kHeight + 4);
    viewport()->setAutoFillBackground(false);
    scrollSidewaysByWheel(this);
}

// takeWidget comes first because setWidget would delete the previous content at once.
void VaultChipBar::setInputs(const VaultListInputs& inputs) {
    // The old chips may be in the middle of reporting a tap: they go after it.
    if (QWidget* old = takeWidget())
        old->deleteLater();
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(16, 2, 16, 2);
    row->setSpacing(8);
    for (const auto& record : inputs.records) {
        const bool visible = inputs.isVaultVisible(record.id);
        auto* chip = new VaultChip(record, visible, inputs.isVaultUnlocked(record.id), content);
        // The target state is fixed when the chip is built: the chip of a shown vault asks for
        // hiding at each click until it is replaced.
        connect(chip, &QAbstractButton::clicked, this,
                [this, id = record.id, visible] { emit visibilityToggled(id, !visible); });
        row->addWidget(chip);
    }
    row->addStretch();
    setWidget(content);
}

// Before the first setInputs there is no content widget, so the list is empty.
QList<VaultChip*> VaultChipBar::chips() const {
    return widget() ? widget()->findChildren<VaultChip*>(Qt::FindDirectChildrenOnly) : QList<VaultChip*>{};
}

}  // namespace lockmere
