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
