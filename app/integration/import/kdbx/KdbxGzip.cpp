/*
 * Inflates a gzip stream through one reused 64 KiB buffer, passing each filled piece to a callback
 * before the next is produced. The size limit is tested after every inflate call and before the
 * callback, so no byte beyond it reaches the consumer. The collecting variant runs the same loop
 * with a callback that appends to one growing buffer. The piece buffer is wiped on return and on
 * exceptions alike, the collected result only when an exception ends the run.
 */
#include "app/integration/import/kdbx/KdbxGzip.h"

#include "app/core/crypto/Wipe.h"
#include "app/integration/import/kdbx/KdbxReaderError.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace lockmere {

namespace {

constexpr qsizetype kPiece = 64 * 1024;

// Ends the inflater and wipes the piece buffer however the scope is left.
struct Inflater {
    // Zeroed so that zlib uses its default allocators, and so that inflateEnd merely reports an
    // error when initialisation failed.
    z_stream stream{};
    QByteArray piece;
    ~Inflater() {
        inflateEnd(&stream);
        wipe(piece);
    }
};

}  // namespace

void kdbxGunzipInto(QByteArrayView compressed, qsizetype limit, const std::function<void(QByteArrayView)>& sink) {
    Inflater inflater;
    z_stream& stream = inflater.stream;
    // 16 + MAX_WBITS: gzip wrapper only.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
    inflater.piece = QByteArray(kPiece, '\0');
    qsizetype produced = 0;
    qsizetype consumed = 0;
    for (;;) {
        const qsizetype inputLeft = compressed.size() - consumed;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + consumed));
        // zlib counts input in an unsigned int, so input beyond UINT_MAX is offered over several
        // turns; consumed carries the position.
        stream.avail_in = static_cast<uInt>(std::min<qsizetype>(inputLeft, UINT_MAX));
        stream.next_out = reinterpret_cast<Bytef*>(inflater.piece.data());
        stream.avail_out = static_cast<uInt>(kPiece);
        const uInt inBefore = stream.avail_in;
        const int rc = inflate(&stream, Z_NO_FLUSH);
        consumed += inBefore - stream.avail_in;
        const qsizetype out = kPiece - static_cast<qsizetype>(stream.avail_out);
        produced += out;
        if (produced > limit)
            throw KdbxReaderError::tooLarge(
                QStringLiteral("Der entpackte Inhalt ist größer als %1 MB.").arg(limit / 1024 / 1024));
        if (out > 0)
            sink(QByteArrayView(inflater.piece.constData(), out));
        if (rc == Z_STREAM_END)
            return;
        // Z_BUF_ERROR alone only means that no progress was possible this turn; with all input
        // used and no output, the stream stops before its end.
        if (rc == Z_BUF_ERROR && stream.avail_in == 0 && consumed == compressed.size() && out == 0)
            throw KdbxReaderError::corrupted(QStringLiteral("komprimierter Inhalt ist unvollständig"));
        if (rc == Z_OK && out == 0 && inBefore == 0)
            throw KdbxReaderError::corrupted(QStringLiteral("komprimierter Inhalt ist unvollständig"));
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw KdbxReaderError::corrupted(QStringLiteral("komprimierter Inhalt ist beschädigt"));
    }
}

QByteArray kdbxGunzip(QByteArrayView compressed, qsizetype limit) {
    QByteArray out;
    try {
        kdbxGunzipInto(compressed, limit, [&out](QByteArrayView piece) {
            if (out.size() + piece.size() > out.capacity()) {
                // Grow by doubling; the old buffer is wiped since it holds plaintext.
                QByteArray larger;
                // With 65536 bytes held and the buffer full, another 65536 bytes reserve at least
                // 131072. Reserving here keeps append from reallocating and leaving an unwiped
                // copy behind.
                larger.reserve(std::max<qsizetype>(out.capacity() * 2, out.size() + piece.size()));
                larger.append(out);
                wipe(out);
                out = std::move(larger);
            }
            out.append(piece);
        });
    } catch (...) {
        wipe(out);
        throw;
    }
    return out;
}

}  // namespace lockmere
