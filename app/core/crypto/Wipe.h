#pragma once

#include "app/core/crypto/SecureBytes.h"

#include <QByteArray>
#include <QString>

#include <string>

namespace lockmere {

// Zero-fill helpers for the unavoidable temporary copies of secrets in Qt and std containers.
// They wipe the buffer the object owns (detaching first when it is shared, so other holders of
// the shared buffer keep their copy) and then empty the object.
void wipe(QByteArray& bytes) noexcept;
void wipe(QString& text) noexcept;
void wipe(std::string& text) noexcept;

// The UTF-8 bytes of a text, in a wiping buffer.
SecureBytes utf8Bytes(const QString& text);

}  // namespace lockmere
