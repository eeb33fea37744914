/*
 * Puts a NoStoreReview into the environment's review slot when it is empty, so later calls return
 * the same object.
 */
#include "app/platform/StoreReview.h"

#include "app/platform/Environment.h"
#include "app/platform/NoStoreReview.h"

namespace lockmere {

StoreReview& StoreReview::current() {
    auto& review = Environment::current().storeReview;
    if (!review)
        review = std::make_shared<NoStoreReview>();
    return *review;
}

}  // namespace lockmere
