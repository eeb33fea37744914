#include "app/platform/StoreReview.h"

#include "app/platform/NoStoreReview.h"

namespace lockmere {

namespace {
std::shared_ptr<StoreReview>& reviewSlot() {
    static std::shared_ptr<StoreReview> review;
    return review;
}
}  // namespace

StoreReview& StoreReview::current() {
    auto& review = reviewSlot();
    if (!review)
        review = std::make_shared<NoStoreReview>();
    return *review;
}

void StoreReview::setCurrent(std::shared_ptr<StoreReview> review) { reviewSlot() = std::move(review); }

}  // namespace lockmere
