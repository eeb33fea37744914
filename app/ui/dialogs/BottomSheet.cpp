/*
 * Shows a widget in a panel at the bottom of the application's overlay root and reports a result
 * once it closes. The sheet itself covers the whole root and paints the dimming, with the panel as
 * its child. Escape, a press beside the panel and closeFrom all end in close, which emits
 * finished. showBottomSheet wraps this in a coroutine that waits for that signal.
 */
#include "app/ui/dialogs/BottomSheet.h"

#include "app/ui/dialogs/AwaitSignal.h"
#include "app/ui/dialogs/OverlayRoot.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace lockmere {

BottomSheet::BottomSheet(QWidget* root, QWidget* content) : QWidget(root), content_(content) {
    setObjectName(QStringLiteral("bottomSheetScrim"));
    setFocusPolicy(Qt::StrongFocus);
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("bottomSheet"));
    panel_->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    // The sheet is in no layout of the root, so it must watch the root's resizes to keep covering
    // it.
    root->installEventFilter(this);
    panel_->installEventFilter(this);
    // Must precede place, which computes the panel from the sheet's own width and height.
    setGeometry(root->rect());
    place();
    show();
    raise();
    setFocus();
}

BottomSheet* BottomSheet::open(const QWidget* context, QWidget* content) {
    QWidget* root = overlayRoot(context);
    if (!root)
        return nullptr;
    return new BottomSheet(root, content);
}

void BottomSheet::closeFrom(const QWidget* insideContent, const QVariant& result) {
    for (const QWidget* w = insideContent; w; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<BottomSheet*>(const_cast<QWidget*>(w))) {
            sheet->close(result);
            return;
        }
    }
}

void BottomSheet::close(const QVariant& result) {
    if (closed_)
        return;
    // Set before the signal goes out, so a handler that calls close again returns at once and
    // finished is not emitted twice.
    closed_ = true;
    hide();
    emit finished(result);
    // Deferred because close may be running inside a click handler of the content, which is a
    // descendant of the sheet.
    deleteLater();
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        place();
    }
    // Sent when the content's size needs change; no layout manages the panel itself, so its height
    // is recomputed here.
    if (watched == panel_ && event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::eventFilter(watched, event);
}

void BottomSheet::mousePressEvent(QMouseEvent* event) {
    if (!panel_->geometry().contains(event->position().toPoint()))
        close();
}

void BottomSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BottomSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

// Centres the panel at the bottom edge, at most kMaxWidth wide and nine tenths of the sheet high.
// In a sheet of 1000 by 800 with a content height of 300, the panel is 640 wide at x 180 and y
// 500; content wanting 900 is held to 720.
void BottomSheet::place() {
    const int w = qMin(width(), kMaxWidth);
    const int maxH = height() * 9 / 10;
    const int hint =
        panel_->layout()->hasHeightForWidth() ? panel_->layout()->heightForWidth(w) : panel_->sizeHint().height();
    const int h = qMin(hint, maxH);
    panel_->setGeometry((width() - w) / 2, height() - h, w, h);
}

QCoro::Task<QVariant> showBottomSheet(const QWidget* context, QWidget* content) {
    QPointer<BottomSheet> sheet = BottomSheet::open(context, content);
    if (!sheet)
        co_return QVariant();
    auto result = co_await nextSignal(sheet.data(), &BottomSheet::finished);
    if (!result)
        co_return QVariant();
    co_return std::get<0>(*result);
}

}  // namespace lockmere
