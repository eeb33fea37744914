#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <qcorotask.h>

#include <functional>

class QAbstractScrollArea;

namespace lockmere {

class ProgressCircle;

// Pull-to-refresh for scroll areas: dragging the content down by more than the threshold
// while it is scrolled to the top runs the action once, with a progress circle at the top
// until it ends. The action's errors are swallowed: a refresh never reports one.
class PullToRefresh : public QObject {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<void>()>;

    explicit PullToRefresh(QObject* parent = nullptr);

    void setAction(Action action) { action_ = std::move(action); }
    // Watches `area` (several areas may share one PullToRefresh).
    void attach(QAbstractScrollArea* area);

    bool isRefreshing() const { return refreshing_; }
    // What a completed pull does.
    void refresh();

    static constexpr int kThreshold = 80;

signals:
    void refreshFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> run(QPointer<QAbstractScrollArea> area);

    Action action_;
    bool refreshing_ = false;
    bool pulling_ = false;
    QPoint pressPos_;
    QPointer<QAbstractScrollArea> pressArea_;
    QPointer<ProgressCircle> indicator_;
};

}  // namespace lockmere
