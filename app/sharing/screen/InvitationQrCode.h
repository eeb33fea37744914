#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace lockmere {

// The QR code of an invitation link: error correction level L, the smallest symbol version that
// holds the text, dark modules (#1A1A1A) on white inside a quiet zone. Null when the text does
// not fit any version.
QImage drawInvitationQrCode(const QString& text, int sizePx = 200, int quietZonePx = 10);

// The text of the first QR code found in `image`; none when there is none.
std::optional<QString> decodeQrCode(const QImage& image);

}  // namespace lockmere
