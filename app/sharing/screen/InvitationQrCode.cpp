/*
 * Encodes text as a QR picture with libqrencode and reads QR codes back out of pictures with
 * ZXing. The two functions share no state, and failure shows in the return value: a null image or
 * an empty optional.
 */
#include "app/sharing/screen/InvitationQrCode.h"

#include <QPainter>

// Texts of decoded codes as UTF-8.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <qrencode.h>

#include <memory>

namespace lockmere {

namespace {

struct QrDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

QImage drawInvitationQrCode(const QString& text, int sizePx, int quietZonePx) {
    const QByteArray utf8 = text.toUtf8();
    // Version 0: the library picks the smallest version that holds the text.
    std::unique_ptr<QRcode, QrDeleter> code(QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_L));
    if (!code || code->width <= 0)
        return QImage();
    const int modules = code->width;
    // With the defaults 200 and 10 the area is 180 px: a symbol of 29 modules gets 6 px per
    // module, 174 px in all, and starts at offset 13.
    const int area = sizePx - 2 * quietZonePx;
    // Whole pixels per module, centred: modules of unequal width make scanning harder.
    const int modulePx = std::max(1, area / modules);
    const int offset = (sizePx - modules * modulePx) / 2;
    QImage image(sizePx, sizePx, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1A, 0x1A, 0x1A));
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // libqrencode keeps the module's colour in the lowest bit; the other bits describe its
            // role.
            if (code->data[y * modules + x] & 1)
                painter.drawRect(offset + x * modulePx, offset + y * modulePx, modulePx, modulePx);
        }
    }
    return image;
}

std::optional<QString> decodeQrCode(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The view borrows the pixels, so `gray` must outlive it. The row stride is passed because
    // QImage pads rows to 4 bytes: 30 px take 32 bytes.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}

}  // namespace lockmere
