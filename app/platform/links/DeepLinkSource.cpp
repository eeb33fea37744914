#include "app/platform/links/DeepLinkSource.h"

namespace lockmere {

DeepLinkSource& DeepLinkSource::instance() {
    static DeepLinkSource source;
    return source;
}

}  // namespace lockmere
