/*
 * Shows one message at a time in a frame at the bottom of the overlay root, with an optional
 * action button. showSnackbar finds or creates the root's host and hands it the message.
 * showMessage fills the labels, colours and places the frame, then starts the timer; its expiry or
 * a click on the action leads to hideCurrent. An event filter on the root keeps the frame in
 * position and on top while it shows.
 */
#include "app/ui/dialogs/SnackbarHost.h"

#include "app/ui/dialogs/OverlayRoot.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/ColorHelpers.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace lockmere {

namespace {
constexpr int kMargin = 16;
constexpr int kMaxWidth = 600;
}  // namespace

SnackbarHost::SnackbarHost(QWidget* root, Timers& timers)
    : QFrame(root), timer_(timers.create([this] { hideCurrent(); })) {
    setObjectName(QStringLiteral("snackbar"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 8, 14);
    layout->setSpacing(8);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("snackbarText"));
    // Messages may carry server texts: never read as rich text.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setFont(AppFonts::text(14));
    layout->addWidget(text_, 1);
    action_ = new QPushButton(this);
    action_->setProperty("variant", QStringLiteral("text"));
    action_->setCursor(Qt::PointingHandCursor);
    action_->hide();
    layout->addWidget(action_);
    connect(action_, &QPushButton::clicked, this, [this] {
        // Copied first because hideCurrent empties onAction_. Hiding before the call also lets the
        // action show a new message without having it hidden right afterwards.
        auto action = onAction_;
        hideCurrent();
        if (action)
            action();
    });

    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 110));
    setGraphicsEffect(shadow);

    root->installEventFilter(this);
    // Without an explicit hide, a child created before its root is shown would appear along with
    // it.
    hide();
}

SnackbarHost* SnackbarHost::of(const QWidget* context) {
    QWidget* root = overlayRoot(context);
    if (!root)
        return nullptr;
    // The new host becomes a direct child of the root, so the next call finds it here and no
    // second one is made.
    if (auto* host = root->findChild<SnackbarHost*>(QString(), Qt::FindDirectChildrenOnly))
        return host;
    return new SnackbarHost(root);
}

void SnackbarHost::showMessage(const QString& text, int durationMs, SnackbarOptions options) {
    text_->setText(text);
    background_ = options.background;
    onAction_ = std::move(options.action);
    action_->setText(options.actionLabel);
    // The label decides whether the button shows: an action without a label cannot be clicked.
    action_->setVisible(!options.actionLabel.isEmpty());
    durationMs_ = durationMs;
    applyColors();
    show();
    raise();
    // Follows the changes to text and button, since both affect the height the layout asks for.
    place();
    timer_->start(std::chrono::milliseconds(durationMs));
}

void SnackbarHost::hideCurrent() {
    timer_->stop();
    // Releases whatever the action has captured, instead of holding it until the next message.
    onAction_ = {};
    hide();
}

QString SnackbarHost::currentText() const { return isShowing() ? text_->text() : QString(); }

bool SnackbarHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize && isShowing())
        place();
    // A newly added child is stacked above its siblings and would cover the message.
    if (watched == parent() && event->type() == QEvent::ChildAdded && isShowing())
        raise();
    return QFrame::eventFilter(watched, event);
}

void SnackbarHost::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

// Centres the frame kMargin above the root's bottom edge. A root of 1000 by 800 and a height of 50
// give a width of 600 at x 200 and y 734; a root 400 wide gives 368 at x 16.
void SnackbarHost::place() {
    auto* root = parentWidget();
    const int width = qMin(root->width() - 2 * kMargin, kMaxWidth);
    // heightForWidth is negative when nothing in the layout depends on the width, and the size
    // hint is used then.
    const int height = layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height();
    setGeometry((root->width() - width) / 2, root->height() - height - kMargin, width, height);
}

void SnackbarHost::applyColors() {
    const ThemeColors& c = ThemeColors::of(parentWidget());
    QString css;
    // On a coloured background (the red of errors, the green of successes) text and action take
    // whichever of white and black reads on it: white reaches 3.4:1 on that red only.
    const std::optional<QColor> onBackground = background_ ? std::optional<QColor>(textOn(*background_)) : std::nullopt;
    if (background_) {
        css = QStringLiteral("#snackbar { background: %1; } #snackbarText { color: %2; }")
                  .arg(cssColor(*background_), cssColor(*onBackground));
    }
    // Setting a style sheet can itself cause a palette change, which leads back here through
    // changeEvent; the comparison ends that loop. Without a background the sheet is empty, which
    // removes the colours of an earlier message.
    if (styleSheet() != css)
        setStyleSheet(css);
    // Otherwise the action keeps the accent colour that reads on both snack bar backgrounds.
    const QColor actionColor = onBackground ? *onBackground : (c.dark ? c.primary : brand::accent);
    const QString actionCss = QStringLiteral("color: %1; font-weight: bold;").arg(cssColor(actionColor));
    if (action_->styleSheet() != actionCss)
        action_->setStyleSheet(actionCss);
}

void showSnackbar(const QWidget* context, const QString& text, int durationMs, SnackbarOptions options) {
    // With neither a marked root nor a context there is no host, and the message is dropped.
    if (SnackbarHost* host = SnackbarHost::of(context))
        host->showMessage(text, durationMs, std::move(options));
}

}  // namespace lockmere
