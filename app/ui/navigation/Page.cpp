/*
 * Stacks app bar, body and bottom bar in a vertical layout without gaps, while the floating button
 * lies outside the layout and is placed by hand. It is placed when set and again on each resize.
 * Replaced parts are deleted from the event loop, not on the spot.
 */
#include "app/ui/navigation/Page.h"

#include "app/ui/navigation/AppBar.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/widgets/MaxWidthBody.h"

#include <QGraphicsDropShadowEffect>
#include <QPushButton>
#include <QVBoxLayout>

namespace lockmere {

Page::Page(const QString& title, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("page"));
    setAutoFillBackground(true);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    appBar_ = new AppBar(title, this);
    layout_->addWidget(appBar_);
    connect(appBar_, &AppBar::backRequested, this, [this] {
        // Looked up at the click, because the page may be constructed before a navigator holds it.
        // Without one the click does nothing.
        if (Navigator* navigator = Navigator::of(this))
            navigator->pop();
    });
}

void Page::setAppBarVisible(bool visible) { appBar_->setVisible(visible); }

void Page::setBackVisible(bool visible) { appBar_->setBackVisible(visible); }

void Page::setBody(QWidget* body) {
    if (body_) {
        // Taken out of the layout now, since the deletion comes later and the old body would
        // otherwise share the space with the new one.
        layout_->removeWidget(body_);
        body_->deleteLater();
    }
    body_ = body;
    // Index 1 is right below the app bar, so the order holds even when the bottom bar was set
    // first.
    if (body_)
        layout_->insertWidget(1, body_, 1);
    // A newly added child lies on top of its siblings and would cover the button.
    if (fab_)
        fab_->raise();
}

void Page::setBottomBar(QWidget* bar) {
    if (bottomBar_) {
        layout_->removeWidget(bottomBar_);
        bottomBar_->deleteLater();
    }
    bottomBar_ = bar;
    if (bottomBar_)
        layout_->addWidget(bottomBar_);
}

void Page::setFloatingButton(QPushButton* button) {
    if (fab_)
        fab_->deleteLater();
    fab_ = button;
    if (!fab_)
        return;
    fab_->setParent(this);
    fab_->setProperty("variant", QStringLiteral("fab"));
    auto* shadow = new QGraphicsDropShadowEffect(fab_);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 90));
    fab_->setGraphicsEffect(shadow);
    // setParent hides a widget, so it has to be shown again.
    fab_->show();
    fab_->raise();
    placeFloatingButton();
}

void Page::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFloatingButton();
}

void Page::placeFloatingButton() {
    if (!fab_)
        return;
    fab_->adjustSize();
    const int bottom = bottomBar_ && bottomBar_->isVisible() ? bottomBar_->geometry().top() : height();
    // At the right edge of the centred column, not of a wide window.
    const int right = (width() + qMin(width(), MaxWidthBody::kMaxWidth)) / 2;
    // Assuming a column limit of 600 in a page 1000 wide, right is (1000 + 600) / 2 = 800 and the
    // button ends at 784. In a page narrower than the limit, right is simply the page width.
    fab_->move(right - fab_->width() - 16, bottom - fab_->height() - 16);
}

}  // namespace lockmere
