#pragma once

#include "app/platform/StoreReview.h"

#include <stdexcept>

namespace lockmere {

// Store review for tests: availability and failures are set by the test, requests counted.
class FakeStoreReview final : public StoreReview {
public:
    QCoro::Task<bool> isAvailable() override {
        if (failAvailability)
            throw std::runtime_error("review interface failed");
        co_return available;
    }
    QCoro::Task<void> requestReview() override {
        ++requests;
        if (failRequest)
            throw std::runtime_error("review request failed");
        co_return;
    }

    bool available = true;
    bool failAvailability = false;
    bool failRequest = false;
    int requests = 0;
};

}  // namespace lockmere
