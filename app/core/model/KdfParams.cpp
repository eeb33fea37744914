/*
 * Turns the key derivation parameters into a JSON object and back, and makes a default set with a
 * new salt; the fallbacks used in reading equal the struct's initial values.
 */
#include "app/core/model/KdfParams.h"

#include "app/core/crypto/CryptoHelpers.h"

namespace lockmere {

KdfParams KdfParams::defaults() {
    KdfParams p;
    p.salt = newSaltBase64();
    return p;
}

Json KdfParams::toJson() const {
    Json j = Json::object();
    j["algorithm"] = json::toStd(algorithm);
    j["memory"] = memory;
    j["iterations"] = iterations;
    j["parallelism"] = parallelism;
    j["salt"] = json::toStd(salt);
    return j;
}

KdfParams KdfParams::fromJson(const Json& j) {
    KdfParams p;
    p.algorithm = json::optString(j, "algorithm").value_or(QStringLiteral("argon2id"));
    p.memory = json::optInt(j, "memory").value_or(65536);
    p.iterations = json::optInt(j, "iterations").value_or(3);
    p.parallelism = json::optInt(j, "parallelism").value_or(4);
    // No fallback here: another salt would derive another key from the same password.
    p.salt = json::requireString(j, "salt");
    return p;
}

}  // namespace lockmere
