#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace lockmere {

// Largest inflated payload accepted: a small compressed file must not expand without bound.
inline constexpr qsizetype kMaxKdbxInflatedBytes = 256LL * 1024 * 1024;

// Inflates a gzip stream. A damaged or truncated stream throws a `corrupted` KdbxReaderError,
// one that grows beyond `limit` an `unsupported` one.
QByteArray kdbxGunzip(QByteArrayView compressed, qsizetype limit = kMaxKdbxInflatedBytes);

}  // namespace lockmere
