#pragma once

#include <QObject>

#include <functional>

namespace lockmere {

// Watches the whole application for pointer-downs (mouse button, touch, pen) in any of its
// windows, dialogs and sheets included, and reports each once; it never consumes the event.
// Movement, scrolling and keyboard input do not count. The root view routes the reports to
// the vault service, which restarts its auto-lock timer.
class UserActivityFilter : public QObject {
    Q_OBJECT
public:
    explicit UserActivityFilter(std::function<void()> onActivity, QObject* parent = nullptr);
    ~UserActivityFilter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> onActivity_;
};

}  // namespace lockmere
