#include "app/ui/dialogs/AppDialog.h"

#include "app/ui/dialogs/AwaitSignal.h"
#include "app/ui/theme/AppFonts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lockmere {

namespace {

constexpr int kSideMargin = 24;
constexpr qreal kCornerRadius = 16;  // the surface's, as the theme draws it

// Dims the parent window while a dialog is up.
class Scrim : public QWidget {
public:
    explicit Scrim(QWidget* window) : QWidget(window) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(window->rect());
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 138));
    }
};

// The window a dialog is centred over and dims: a dialog opened from another dialog belongs
// over the program's window, not over (and at the size of) the dialog that opened it.
QWidget* hostWindowOf(const QDialog* dialog) {
    QWidget* host = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    while (host && qobject_cast<QDialog*>(host) && host->parentWidget())
        host = host->parentWidget()->window();
    return host;
}

// Action buttons side by side when their labels fit the dialog's width, else stacked with the
// confirming action on top, so that no label is cut.
void fitActions(QBoxLayout* actions, int width) {
    const int available = width - 2 * kSideMargin;
    int needed = 0;
    int buttons = 0;
    for (int i = 0; i < actions->count(); ++i) {
        if (QWidget* button = actions->itemAt(i)->widget()) {
            needed += button->sizeHint().width();
            ++buttons;
        }
    }
    needed += qMax(0, buttons - 1) * actions->spacing();
    actions->setDirection(needed > available ? QBoxLayout::BottomToTop : QBoxLayout::LeftToRight);
}

}  // namespace

QCoro::Task<int> openDialog(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    if (!guard)
        co_return QDialog::Rejected;
    dialog->open();
    auto result = co_await nextSignal(dialog, &QDialog::finished);
    if (!result)
        co_return QDialog::Rejected;
    co_return std::get<0>(*result);
}

AppDialog::AppDialog(QWidget* parent, const QString& title) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(title);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* surface = new QFrame(this);
    surface->setObjectName(QStringLiteral("dialogSurface"));
    outer->addWidget(surface);

    auto* layout = new QVBoxLayout(surface);
    layout->setContentsMargins(kSideMargin, 24, kSideMargin, 16);
    layout->setSpacing(16);
    title_ = new QLabel(title, surface);
    title_->setObjectName(QStringLiteral("dialogTitle"));
    title_->setFont(AppFonts::text(20, QFont::DemiBold));
    title_->setWordWrap(true);
    title_->setVisible(!title.isEmpty());
    layout->addWidget(title_);

    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(12);
    layout->addLayout(body_);

    actions_ = new QHBoxLayout;
    actions_->setContentsMargins(0, 8, 0, 0);
    actions_->setSpacing(8);
    actions_->addStretch(1);
    layout->addLayout(actions_);
}

AppDialog::~AppDialog() {
    if (scrim_)
        scrim_->deleteLater();
}

void AppDialog::setMessage(const QString& text) {
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setProperty("role", QStringLiteral("secondary"));
    body_->addWidget(label);
}

void AppDialog::setBody(QWidget* body) { body_->addWidget(body); }

QPushButton* AppDialog::addAction(const QString& text, int result, ActionStyle style) {
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    switch (style) {
        case ActionStyle::text:
            button->setProperty("variant", QStringLiteral("text"));
            break;
        case ActionStyle::filled:
            break;
        case ActionStyle::destructive:
            button->setProperty("destructive", true);
            break;
        case ActionStyle::destructiveText:
            button->setProperty("variant", QStringLiteral("text"));
            button->setProperty("destructive", true);
            break;
    }
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    actions_->addWidget(button);
    return button;
}

void AppDialog::addActionButton(QPushButton* button) {
    button->setParent(this);
    button->setAutoDefault(false);
    actions_->addWidget(button);
}

void AppDialog::showEvent(QShowEvent* event) {
    if (QWidget* host = hostWindowOf(this); host && !scrim_)
        scrim_ = new Scrim(host);
    placeOverParent();
    QDialog::showEvent(event);
    // Once more after the window system has mapped the window: some window managers place a
    // dialog of a dialog on their own at first.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            placeOverParent();
    });
}

void AppDialog::hideEvent(QHideEvent* event) {
    if (scrim_)
        scrim_->deleteLater();
    QDialog::hideEvent(event);
}

void AppDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Without a compositing manager X fills the clear corners of a translucent window black:
    // the window takes the rounded surface's shape instead.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
}

void AppDialog::placeOverParent() {
    QWidget* host = hostWindowOf(this);
    if (!host)
        return;
    const int width = qMin(kMaxWidth, host->width() - 48);
    setFixedWidth(width);
    fitActions(actions_, width);
    const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
    resize(width, height);
    const QPoint center = host->mapToGlobal(host->rect().center());
    move(center.x() - width / 2, center.y() - height / 2);
}

}  // namespace lockmere
