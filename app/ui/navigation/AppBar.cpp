/*
 * Lays out a fixed-height row: a back button that starts hidden, a title that takes the spare
 * width, and a nested row that addAction fills. A click on the back button leaves as
 * backRequested, so the bar needs to know nothing about the page stack.
 */
#include "app/ui/navigation/AppBar.h"

#include "app/ui/theme/AppFonts.h"
#include "app/ui/widgets/ElidedLabel.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QStyle>

namespace lockmere {

AppBar::AppBar(const QString& title, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("appBar"));
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(4);

    back_ = new IconActionButton(icons::arrowBack, QStringLiteral("Zurück"), [this] { emit backRequested(); });
    back_->setPrimaryColored(true);
    back_->setVisible(false);
    layout->addWidget(back_);

    title_ = new ElidedLabel(title, this);
    title_->setObjectName(QStringLiteral("appBarTitle"));
    title_->setFont(AppFonts::text(20, QFont::DemiBold, 1.2));
    title_->setContentsMargins(8, 0, 0, 0);
    layout->addWidget(title_, 1);

    actions_ = new QHBoxLayout;
    actions_->setContentsMargins(0, 0, 0, 0);
    actions_->setSpacing(0);
    layout->addLayout(actions_);
}

void AppBar::setTitle(const QString& title) { title_->setFullText(title); }

QString AppBar::title() const { return title_->fullText(); }

void AppBar::setBackVisible(bool visible) {
    back_->setVisible(visible);
    // Without the button the title starts 16 px from the edge: 8 here plus the layout's own 8.
    title_->setContentsMargins(visible ? 0 : 8, 0, 0, 0);
    title_->setFullText(title_->fullText());  // cut again for the new room
}

// isHidden reads the button's own flag; isVisible would also be false while the bar's window is
// not shown.
bool AppBar::isBackVisible() const { return !back_->isHidden(); }

void AppBar::addAction(QWidget* action) {
    if (auto* button = qobject_cast<IconActionButton*>(action))
        button->setPrimaryColored(true);
    actions_->addWidget(action);
}

void AppBar::setElevated(bool elevated) {
    setProperty("elevated", elevated);
    // Style sheet rules that depend on a property are not evaluated again when it changes;
    // unpolish and polish force that.
    style()->unpolish(this);
    style()->polish(this);
}

}  // namespace lockmere
