#pragma once

#include "app/core/model/Json.h"

#include <QString>

#include <optional>
#include <string_view>

namespace lockmere {

// The bounds on one bridge request, checked before any vault data is touched. Lengths count
// UTF-16 code units of the decoded text, as the extension counts them.
namespace bridge_limits {

inline constexpr qsizetype kMaxFrameChars = 1'048'576;
// Incoming messages are refused by the socket above this many bytes, before they are decoded:
// a UTF-16 unit takes at most 3 UTF-8 bytes, so anything larger is over the frame limit anyway;
// the margin lets frames just over the limit still get their reply.
inline constexpr quint64 kMaxMessageBytes = 4 * 1024 * 1024;
inline constexpr int kMaxDepth = 8;
inline constexpr qsizetype kMaxText = 65'536;
inline constexpr qsizetype kMaxListItems = 256;
inline constexpr qsizetype kMaxObjectKeys = 64;
inline constexpr qsizetype kMaxKeyLength = 256;

// What a peer may hold before it shows the session token. A local process without the token
// gets one of a few places for a few seconds; one that shows it is trusted as far as the
// protocol goes, but every connection still keeps to a message budget and must stay responsive.
inline constexpr qsizetype kMaxConnectionsWithoutToken = 8;
// From the TCP connection to the finished WebSocket upgrade.
inline constexpr int kUpgradeDeadlineMs = 5'000;
// From the upgrade to the first request with the valid token.
inline constexpr int kTokenDeadlineMs = 10'000;
// A connection that sends nothing for this long is pinged, and closed when it does not answer
// within the grace (browsers and WebSocket libraries answer pings by themselves).
inline constexpr int kIdlePingMs = 60'000;
inline constexpr int kPongGraceMs = 30'000;
// A connection that was asked to close and does not is dropped after this.
inline constexpr int kCloseGraceMs = 5'000;
// A listening socket that failed to accept (no free descriptor, a connection reset before it
// was taken) tries again after this instead of staying deaf.
inline constexpr int kAcceptRetryMs = 1'000;
// Per-connection message budget: a burst, refilled at a steady rate (messages, and characters
// across messages); a connection that overspends it is closed.
inline constexpr qsizetype kMessageBurst = 100;
inline constexpr qsizetype kMessagesPerSecond = 20;
inline constexpr qsizetype kCharacterBurst = 4 * kMaxFrameChars;
inline constexpr qsizetype kCharactersPerSecond = kMaxFrameChars;

// The number of UTF-16 code units of a UTF-8 text.
qsizetype utf16Length(std::string_view utf8);

// Parses a request text. Values nested deeper than one level below the depth limit are left
// out (their container stays, so the structure check still finds the depth), which bounds the
// memory a hostile frame can make the parser use. None when the text is not JSON.
std::optional<Json> parseRequestText(const QString& text);

// The first reason, in depth-first order, why the request breaks a structure limit; none when
// it keeps them all.
std::optional<QString> validateJsonStructure(const Json& request);

}  // namespace bridge_limits

}  // namespace lockmere
