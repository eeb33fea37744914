/*
 * Stores the password generator options as a JSON object and reads them back, so that an empty
 * object gives the default options.
 */
#include "app/core/model/GeneratorConfig.h"

namespace lockmere {

Json GeneratorConfig::toJson() const {
    Json j = Json::object();
    j["length"] = length;
    j["uppercase"] = uppercase;
    j["lowercase"] = lowercase;
    j["digits"] = digits;
    j["symbols"] = symbols;
    json::putIfPresent(j, "excludeChars", excludeChars);
    return j;
}

GeneratorConfig GeneratorConfig::fromJson(const Json& j) {
    GeneratorConfig c;
    // These fallbacks repeat the member initialisers of the struct; change both together, or
    // reading {} no longer equals a default-constructed config.
    c.length = json::optInt(j, "length").value_or(20);
    c.uppercase = json::optBool(j, "uppercase").value_or(true);
    c.lowercase = json::optBool(j, "lowercase").value_or(true);
    c.digits = json::optBool(j, "digits").value_or(true);
    c.symbols = json::optBool(j, "symbols").value_or(true);
    c.excludeChars = json::optString(j, "excludeChars");
    return c;
}

}  // namespace lockmere
