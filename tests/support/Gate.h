#pragma once

// Holds operations of a fake service back until the test opens the gate: the fake calls
// `co_await gate->pass()`, and what waits there resumes from the event loop after `open()`.

#include "app/core/vault/Completion.h"

#include <qcorotask.h>

#include <memory>

namespace lockmere::test {

class Gate {
public:
    void open() { opened_->complete(); }
    bool isOpen() const { return opened_->isDone(); }
    QCoro::Task<void> pass() {
        // A copy: the gate may be gone by the time the waiter resumes.
        const std::shared_ptr<Completion> opened = opened_;
        co_await *opened;
    }

private:
    std::shared_ptr<Completion> opened_ = std::make_shared<Completion>();
};

}  // namespace lockmere::test
