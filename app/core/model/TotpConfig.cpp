/*
 * Maps one-time-password settings to a JSON object and back.
 */
#include "app/core/model/TotpConfig.h"

namespace lockmere {

Json TotpConfig::toJson() const {
    Json j = Json::object();
    j["secret"] = json::toStd(secret);
    j["algorithm"] = json::toStd(algorithm);
    j["digits"] = digits;
    j["period"] = period;
    return j;
}

TotpConfig TotpConfig::fromJson(const Json& j) {
    TotpConfig c;
    // Only the secret must be present: an object with nothing else reads as SHA1, 6 digits and 30
    // seconds.
    c.secret = json::requireString(j, "secret");
    c.algorithm = json::optString(j, "algorithm").value_or(QStringLiteral("SHA1"));
    c.digits = json::optInt(j, "digits").value_or(6);
    c.period = json::optInt(j, "period").value_or(30);
    return c;
}

}  // namespace lockmere
