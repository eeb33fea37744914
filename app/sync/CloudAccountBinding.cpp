/*
 * Stores the bound cloud account and the held-back vault ids as one JSON text in the preferences.
 * load reads through fromText and save writes through toText, so these two must agree on the keys
 * "account", "email" and "held". Invalid input yields no binding at all, not a partial one.
 */
#include "app/sync/CloudAccountBinding.h"

#include "app/core/errors/FailureLog.h"
#include "app/core/model/Json.h"
#include "app/platform/Platform.h"
#include "app/platform/Preferences.h"
#include "app/sync/SyncLog.h"

#include <nlohmann/json.hpp>

namespace lockmere {

std::optional<CloudAccountBinding> CloudAccountBinding::load() {
    try {
        const std::optional<QString> text = Platform::preferences().string(preferenceKey());
        if (!text)
            return std::nullopt;
        return fromText(*text);
    } catch (const std::exception& e) {
        logFailure(lcSync(), QStringLiteral("[SyncService] reading the bound account"), e);
    }
    return std::nullopt;
}

void CloudAccountBinding::save() const {
    try {
        Platform::preferences().setValue(preferenceKey(), toText());
    } catch (const std::exception& e) {
        logFailure(lcSync(), QStringLiteral("[SyncService] saving the bound account"), e);
    }
}

std::optional<CloudAccountBinding> CloudAccountBinding::fromText(const QString& text) {
    // Checked before parsing, so an oversized text costs no parse; exactly 65536 UTF-16 units
    // still pass.
    if (text.size() > kMaxTextLength)
        return std::nullopt;
    try {
        const Json object = json::parseObject(text);
        CloudAccountBinding binding;
        binding.account = json::optString(object, "account").value_or(QString());
        binding.email = json::optString(object, "email").value_or(QString());
        // The account is what identifies a binding, so it is required; a missing e-mail just stays
        // empty.
        if (binding.account.isEmpty())
            return std::nullopt;
        // A text without "held" is valid and means that no vault is held back.
        if (const Json* held = json::find(object, "held")) {
            // A list of 1000 ids is accepted; 1001 reject the whole binding instead of being cut,
            // which would silently release a held vault.
            if (!held->is_array() || held->size() > static_cast<size_t>(kMaxHeldVaults))
                return std::nullopt;
            for (const Json& id : *held) {
                // One entry that is not a string rejects the binding for the same reason.
                if (!id.is_string())
                    return std::nullopt;
                binding.heldVaultIds.append(json::toQString(id.get<std::string>()));
            }
        }
        return binding;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString CloudAccountBinding::toText() const {
    Json object = Json::object();
    object["account"] = json::toStd(account);
    object["email"] = json::toStd(email);
    Json held = Json::array();
    for (const QString& id : heldVaultIds)
        held.push_back(json::toStd(id));
    object["held"] = std::move(held);
    return json::dumpText(object);
}

}  // namespace lockmere
