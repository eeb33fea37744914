#include "app/integration/import/kdbx/KdbxGzip.h"

#include "app/core/crypto/Wipe.h"
#include "app/integration/import/kdbx/KdbxReaderError.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace lockmere {

QByteArray kdbxGunzip(QByteArrayView compressed, qsizetype limit) {
    z_stream stream{};
    // 16 + MAX_WBITS: gzip wrapper only.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
    QByteArray out;
    out.resize(std::min<qsizetype>(limit, std::max<qsizetype>(compressed.size() * 4, 64 * 1024)));
    qsizetype produced = 0;
    qsizetype consumed = 0;
    int rc = Z_OK;
    const auto fail = [&](KdbxReaderError error) {
        inflateEnd(&stream);
        wipe(out);
        throw error;
    };
    while (rc != Z_STREAM_END) {
        if (produced == out.size()) {
            if (out.size() >= limit)
                fail(KdbxReaderError::unsupported(
                    QStringLiteral("entpackter Inhalt größer als %1 MB").arg(limit / 1024 / 1024)));
            // Grow by doubling; the old buffer is wiped since it holds plaintext.
            QByteArray larger(std::min<qsizetype>(limit, out.size() * 2), '\0');
            std::copy_n(out.constData(), produced, larger.data());
            wipe(out);
            out = std::move(larger);
        }
        const qsizetype inputLeft = compressed.size() - consumed;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + consumed));
        stream.avail_in = static_cast<uInt>(std::min<qsizetype>(inputLeft, UINT_MAX));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = static_cast<uInt>(std::min<qsizetype>(out.size() - produced, UINT_MAX));
        const uInt inBefore = stream.avail_in;
        const uInt outBefore = stream.avail_out;
        rc = inflate(&stream, Z_NO_FLUSH);
        consumed += inBefore - stream.avail_in;
        produced += outBefore - stream.avail_out;
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_BUF_ERROR && stream.avail_in == 0 && consumed == compressed.size() && produced < out.size())
            fail(KdbxReaderError::corrupted(QStringLiteral("komprimierter Inhalt ist unvollständig")));
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            fail(KdbxReaderError::corrupted(QStringLiteral("komprimierter Inhalt ist beschädigt")));
    }
    inflateEnd(&stream);
    out.truncate(produced);
    return out;
}

}  // namespace lockmere
