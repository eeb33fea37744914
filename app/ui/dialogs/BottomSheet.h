#pragma once

#include <QVariant>
#include <QWidget>

#include <qcorotask.h>

namespace lockmere {

// A modal bottom sheet inside the application window: a dimmed scrim over everything and a
// panel with rounded top corners at the bottom holding `content`. Tapping the scrim or
// pressing Escape closes it without a result; the content closes it with one through
// BottomSheet::closeFrom.
class BottomSheet : public QWidget {
    Q_OBJECT
public:
    // Opens a sheet over the application that `context` belongs to.
    static BottomSheet* open(const QWidget* context, QWidget* content);

    // Closes the sheet that holds `insideContent` with `result`.
    static void closeFrom(const QWidget* insideContent, const QVariant& result = {});

    void close(const QVariant& result = {});
    QWidget* content() const { return content_; }
    QWidget* panel() const { return panel_; }

    static constexpr int kMaxWidth = 640;

signals:
    // Emitted once; the sheet deletes itself afterwards.
    void finished(const QVariant& result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    BottomSheet(QWidget* root, QWidget* content);
    void place();

    QWidget* panel_;
    QWidget* content_;
    bool closed_ = false;
};

// Opens a sheet and waits until it closes; an invalid QVariant when it was dismissed.
QCoro::Task<QVariant> showBottomSheet(const QWidget* context, QWidget* content);

}  // namespace lockmere
