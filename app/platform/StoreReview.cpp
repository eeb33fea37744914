#include "app/platform/StoreReview.h"

#include "app/platform/NoStoreReview.h"

namespace lockmere {

namespace {
std::shared_ptr<StoreReview>& slot() {
    static std::shared_ptr<StoreReview> review;
    return review;
}
}  // namespace

StoreReview& StoreReview::current() {
    auto& review = slot();
    if (!review)
        review = std::make_shared<NoStoreReview>();
    return *review;
}

void StoreReview::setCurrent(std::shared_ptr<StoreReview> review) { slot() = std::move(review); }

}  // namespace lockmere
