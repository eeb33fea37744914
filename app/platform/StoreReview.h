#pragma once

#include <qcorotask.h>

namespace lockmere {

// The platform's store-review interface: asks the user to rate the program in its store.
class StoreReview {
public:
    virtual ~StoreReview() = default;
    virtual QCoro::Task<bool> isAvailable() = 0;
    // Shows the platform's review request; the platform may decline to show anything.
    virtual QCoro::Task<void> requestReview() = 0;

    // The current environment's interface (`Environment::storeReview`), else the platform's
    // default.
    static StoreReview& current();
};

}  // namespace lockmere
