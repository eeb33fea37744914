/*
 * Looks up the deep link source through the current environment.
 */
#include "app/platform/links/DeepLinkSource.h"

#include "app/platform/Environment.h"

namespace lockmere {

DeepLinkSource& DeepLinkSource::instance() { return Environment::current().part<DeepLinkSource>(); }

}  // namespace lockmere
