#pragma once

#include <qcorotask.h>

#include <memory>

namespace lockmere {

// The platform's store-review interface: asks the user to rate the program in its store.
class StoreReview {
public:
    virtual ~StoreReview() = default;
    virtual QCoro::Task<bool> isAvailable() = 0;
    // Shows the platform's review request; the platform may decline to show anything.
    virtual QCoro::Task<void> requestReview() = 0;

    // The process-wide interface: the installed one, else the platform's default.
    static StoreReview& current();
    static void setCurrent(std::shared_ptr<StoreReview> review);
};

}  // namespace lockmere
