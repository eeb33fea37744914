// The strict base64 decoding (keys, salts, payloads) accepts exactly what the toolkit's strict
// decoding accepts and yields the same bytes: a table of texts and all their one-character
// changes.

#include "app/core/crypto/CryptoHelpers.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace lockmere;

namespace {

std::optional<QByteArray> reference(const QString& text) {
    // Texts without full padding, such as "QUI" with its three characters, are refused here before
    // the decoder sees them.
    if (text.size() % 4 != 0)
        return std::nullopt;
    // Checked on the original text, because toLatin1() cannot represent characters such as U+0141
    // and would replace them.
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
    }
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                 QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return result.decoded;
}

// Turns the exception into nullopt, so that both decoders can be compared as optionals. The
// message must carry the caller's label, here "test".
std::optional<QByteArray> decoded(const QString& text) {
    try {
        return decodeBase64Strict(text, "test");
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Ungültige Base64-Daten (test)");
        return std::nullopt;
    }
}

TEST(Base64Strict, AgreesWithTheToolkitsStrictDecoding) {
    // The short texts cover the padding forms: one byte needs "==", two need "=", three need none.
    // The empty text is valid and gives empty bytes, not nullopt.
    const QString texts[] = {
        QString(),
        QStringLiteral("QQ=="),
        QStringLiteral("QUI="),
        QStringLiteral("QUJD"),
        QStringLiteral("QUJDRA=="),
        QString::fromLatin1(QByteArray(300, '\xA7').toBase64()),
        QString::fromLatin1(QByteArray("\x00\xff\x10 any+/bytes?", sizeof "\x00\xff\x10 any+/bytes?" - 1).toBase64()),
        QStringLiteral("QR=="),  // bits left over after the last byte
    };
    // Includes padding in odd places, the URL alphabet's '-' and '_', white space and two
    // characters beyond ASCII.
    const QChar changes[] = {u'=', u'+', u'/', u'-', u'_', u'A', u'z', u'9', u' ', u'\n', QChar(0xE4), QChar(0x141)};
    for (const QString& text : texts) {
        EXPECT_EQ(decoded(text), reference(text)) << text.toStdString();
        for (qsizetype at = 0; at < text.size(); ++at) {
            for (const QChar c : changes) {
                QString changed = text;
                changed[at] = c;
                EXPECT_EQ(decoded(changed), reference(changed)) << changed.toStdString();
            }
            // Also tries every shorter prefix, which cuts the text inside a group of four or right
            // after one.
            EXPECT_EQ(decoded(text.left(at)), reference(text.left(at)));
        }
    }
    for (const char* text : {"=", "==", "===", "====", "A===", "AB=C", "A=BC", "QQ==QQ==", "QQ=\u00e4"})
        EXPECT_EQ(decoded(QString::fromUtf8(text)), reference(QString::fromUtf8(text))) << text;
}

}  // namespace
