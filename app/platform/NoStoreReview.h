#pragma once

#include "app/platform/StoreReview.h"

namespace lockmere {

// The desktop build is not installed from a store: the review interface reports itself
// unavailable, so no review is ever requested, and a request does nothing.
class NoStoreReview final : public StoreReview {
public:
    QCoro::Task<bool> isAvailable() override { co_return false; }
    QCoro::Task<void> requestReview() override { co_return; }
};

}  // namespace lockmere
