#pragma once

#include "app/core/model/Json.h"

namespace lockmere::json {

// Overwrites every text of `value` (keys too) with zeros, without recursion, and empties it:
// a parsed or built payload holds every password, and its texts must not stay in freed memory.
void wipeStrings(Json& value) noexcept;

// Holds a JSON value and wipes its texts when it goes out of scope, however the scope ends.
class WipedJson {
public:
    explicit WipedJson(Json value) : value_(std::move(value)) {}
    ~WipedJson() { wipeStrings(value_); }
    WipedJson(const WipedJson&) = delete;
    WipedJson& operator=(const WipedJson&) = delete;
    Json& operator*() { return value_; }
    const Json& operator*() const { return value_; }

private:
    Json value_;
};

}  // namespace lockmere::json
