/*
 * Builds one checkable button per entry of homeTabs() and paints the bar and buttons by hand. An
 * exclusive button group keeps the selection, with the tab's enum value as id, and passes user
 * clicks on as destinationSelected. A key and mouse watcher shared by the buttons decides whether
 * the focused one draws its ring.
 */
#include "app/shell/home/HomeNavigationBar.h"

#include "app/shell/home/HomeTabs.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace lockmere {

namespace {

constexpr int kBarHeight = 80;
// Vertical layout within the 80 px bar: the indicator covers 12 to 44 with the icon centred in it,
// and the label box runs from 50 to 68.
constexpr QSize kIndicator(64, 32);
constexpr int kIndicatorTop = 12;
constexpr int kIconSize = 24;
constexpr int kLabelTop = 50;

// Whether the user works with the keyboard: from a key press until the next mouse press. A
// focus ring is for keyboard users; the focus a window activation hands to the first
// destination, or one that stays after clicks elsewhere, shows none.
class KeyboardModality final : public QObject {
public:
    // Installed on the application, since the key or mouse press that changes the mode can land in
    // widgets outside the bar.
    explicit KeyboardModality(QWidget* bar) : QObject(bar), bar_(bar) { qApp->installEventFilter(this); }

    bool active() const { return active_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        // Passes only when the mode flips. A key press while inactive gives true != false and
        // enters; a repeated key press gives true != true and is skipped. The second half keeps
        // out unrelated events, which would otherwise pass the first test while the mode is
        // active.
        if ((type == QEvent::KeyPress) != active_ && (type == QEvent::KeyPress || type == QEvent::MouseButtonPress)) {
            active_ = type == QEvent::KeyPress;
            bar_->update();
            // The ring is painted by the buttons, so they need a repaint along with the bar.
            for (QWidget* child : bar_->findChildren<QWidget*>())
                child->update();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* bar_;
    bool active_ = false;
};

class NavigationDestination final : public QAbstractButton {
public:
    NavigationDestination(const HomeTabInfo& info, const KeyboardModality* keyboard, QWidget* parent)
        : QAbstractButton(parent), info_(info), keyboard_(keyboard) {
        setText(info.label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // Tab reaches the button, but a mouse click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(kBarHeight);
        setAccessibleName(info.label);
    }

    QSize sizeHint() const override { return {kIndicator.width() + 8, kBarHeight}; }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeColors& colors = ThemeColors::of(this);
        const bool selected = isChecked();
        const QColor foreground = selected ? colors.primary : colors.hint;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);

        // Centres the indicator: in a button 100 px wide it starts at (100 - 64) / 2 = 18 and ends
        // at 82. The corner radius of 32 / 2 = 16 makes the ends half circles.
        const QRect indicator(QPoint((width() - kIndicator.width()) / 2, kIndicatorTop), kIndicator);
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(colors.primary, colors.navigationIndicatorOpacity));
            painter.drawRoundedRect(indicator, kIndicator.height() / 2.0, kIndicator.height() / 2.0);
        }
        if (hasFocus() && keyboard_->active()) {
            painter.setPen(QPen(foreground, 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            // One pixel less in width and height, because the outline would otherwise reach past
            // the right and bottom edge of the filled indicator.
            painter.drawRoundedRect(indicator.adjusted(0, 0, -1, -1), kIndicator.height() / 2.0,
                                    kIndicator.height() / 2.0);
        }

        painter.setFont(AppFonts::icon(kIconSize));
        painter.setPen(foreground);
        // The icon is drawn as text in the icon font, so its code has to fit the 16 bits of a
        // QChar.
        painter.drawText(indicator, Qt::AlignCenter, QString(QChar(selected ? info_.selectedIcon : info_.icon)));

        painter.setFont(AppFonts::text(12, selected ? QFont::DemiBold : QFont::Medium));
        painter.drawText(QRect(0, kLabelTop, width(), 18), Qt::AlignHCenter | Qt::AlignTop, text());
    }

private:
    HomeTabInfo info_;
    const KeyboardModality* keyboard_;
};

}  // namespace

HomeNavigationBar::HomeNavigationBar(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("homeNavigationBar"));
    setFixedHeight(kBarHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(8);
    group_->setExclusive(true);
    auto* keyboard = new KeyboardModality(this);
    for (const HomeTabInfo& info : homeTabs()) {
        auto* button = new NavigationDestination(info, keyboard, this);
        // The id is the tab's enum value, not the loop position. HomeShell uses it as a page
        // index, so the values must follow the order of homeTabs().
        group_->addButton(button, int(info.tab));
        layout->addWidget(button);
    }
    // Needs a tab with the value 0; button() returns null for an unknown id.
    group_->button(0)->setChecked(true);
    connect(group_, &QButtonGroup::idClicked, this, &HomeNavigationBar::destinationSelected);
}

int HomeNavigationBar::selectedIndex() const { return group_->checkedId(); }

// An unknown index leaves the selection as it is. setChecked does not emit idClicked, so a
// selection made in code sends no destinationSelected back to the caller.
void HomeNavigationBar::setSelectedIndex(int index) {
    if (QAbstractButton* button = group_->button(index))
        button->setChecked(true);
}

QAbstractButton* HomeNavigationBar::destination(int index) const { return group_->button(index); }

void HomeNavigationBar::paintEvent(QPaintEvent*) {
    const ThemeColors& colors = ThemeColors::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), colors.surface);
    painter.setPen(colors.outline);
    painter.drawLine(0, 0, width(), 0);
}

}  // namespace lockmere
