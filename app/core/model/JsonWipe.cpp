#include "app/core/model/JsonWipe.h"

#include <openssl/crypto.h>

#include <vector>

namespace lockmere::json {

namespace {

void wipeText(std::string& text) noexcept {
    if (text.capacity() > 0)
        OPENSSL_cleanse(text.data(), text.capacity());
    text.clear();
}

}  // namespace

void wipeStrings(Json& value) noexcept {
    std::vector<Json*> pending;
    try {
        pending.reserve(64);
        pending.push_back(&value);
        while (!pending.empty()) {
            Json* current = pending.back();
            pending.pop_back();
            if (current->is_string()) {
                wipeText(current->get_ref<std::string&>());
            } else if (current->is_array()) {
                for (Json& item : *current)
                    pending.push_back(&item);
            } else if (current->is_object()) {
                // The keys are const in the map: their buffers are wiped in place all the same.
                for (auto it = current->begin(); it != current->end(); ++it) {
                    auto& key = const_cast<std::string&>(it.key());
                    if (key.capacity() > 0)
                        OPENSSL_cleanse(key.data(), key.capacity());
                    pending.push_back(&it.value());
                }
            }
        }
    } catch (...) {
        // Only the work list's allocation can fail; what was wiped stays wiped.
    }
}

}  // namespace lockmere::json
