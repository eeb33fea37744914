#pragma once

#include "engine/lockmere_engine.h"

#include <cstdint>
#include <string>
#include <vector>

// The engine's standard message codec, as far as the shell programs send values with it.
namespace standard_codec {
// A string value: type 7, the UTF-8 length (one byte below 254, else 254 and two bytes or
// 255 and four bytes, little-endian), then the bytes.
std::vector<uint8_t> encodeString(const std::string& utf8);
}  // namespace standard_codec

// A one-way channel on the engine's messenger: messages are sent without asking for a reply.
class MessageChannel {
public:
    MessageChannel(LmMessengerRef messenger, std::string name);

    const std::string& name() const { return name_; }
    bool sendString(const std::string& utf8);

private:
    LmMessengerRef messenger_;
    std::string name_;
};
