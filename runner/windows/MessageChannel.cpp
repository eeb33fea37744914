/*
 * Encodes a string as type byte, length and raw bytes, then sends it under the channel's name.
 * "suspend" becomes 7, 7 and its seven bytes, nine in all.
 */
#include "MessageChannel.h"

namespace standard_codec {

std::vector<uint8_t> encodeString(const std::string& utf8) {
    constexpr uint8_t kString = 7;
    std::vector<uint8_t> out{kString};
    const size_t size = utf8.size();
    // The length counts bytes, not characters. 254 and 255 are markers, so 253 is the longest
    // one-byte length; 300 is written as 254, 0x2C, 0x01.
    if (size < 254) {
        out.push_back(static_cast<uint8_t>(size));
    } else if (size <= 0xffff) {
        out.push_back(254);
        out.push_back(static_cast<uint8_t>(size & 0xff));
        out.push_back(static_cast<uint8_t>(size >> 8));
    } else {
        out.push_back(255);
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<uint8_t>((size >> shift) & 0xff));
    }
    out.insert(out.end(), utf8.begin(), utf8.end());
    return out;
}

}  // namespace standard_codec

MessageChannel::MessageChannel(LmMessengerRef messenger, std::string name)
    : messenger_(messenger), name_(std::move(name)) {}

bool MessageChannel::sendString(const std::string& utf8) {
    // Without a messenger nothing is encoded or sent.
    if (!messenger_)
        return false;
    const std::vector<uint8_t> message = standard_codec::encodeString(utf8);
    return LmMessengerSend(messenger_, name_.c_str(), message.data(), message.size());
}
