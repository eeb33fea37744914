#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace lockmere {

// Largest inflated payload accepted: a small compressed file must not expand without bound.
inline constexpr qsizetype kMaxKdbxInflatedBytes = 256LL * 1024 * 1024;

// Inflates a gzip stream and hands the output to `sink` in pieces of at most 64 KiB, so that
// the whole inflated text is never held (the pieces are wiped after the call). A damaged or
// truncated stream throws a `corrupted` KdbxReaderError, one that grows beyond `limit` a
// `tooLarge` one; exceptions of `sink` pass through.
void kdbxGunzipInto(QByteArrayView compressed, qsizetype limit, const std::function<void(QByteArrayView)>& sink);

// The same into one buffer.
QByteArray kdbxGunzip(QByteArrayView compressed, qsizetype limit = kMaxKdbxInflatedBytes);

}  // namespace lockmere
