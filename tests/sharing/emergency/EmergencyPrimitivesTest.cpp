/*
 * Checks the X25519, HKDF-SHA256 and GF(256) building blocks against published vectors and against
 * properties that follow from the mathematics. Two small helpers turn hex text into SecureBytes
 * and back, so that results are compared as lowercase hex.
 */
#include "app/sharing/emergency/Gf256.h"
#include "app/sharing/emergency/X25519Hkdf.h"

#include <gtest/gtest.h>

using namespace lockmere;
using namespace lockmere::emergency;

namespace {

SecureBytes hexSecret(const char* hex) { return SecureBytes::fromByteArray(QByteArray::fromHex(hex)); }
QByteArray hex(const SecureBytes& b) { return QByteArray(b.chars(), static_cast<qsizetype>(b.size())).toHex(); }

}  // namespace

// RFC 7748 section 5.2 (first scalar-multiplication vector) and section 6.1 (Diffie-Hellman).
TEST(X25519, Rfc7748Vectors) {
    // The first byte 0xa5 has low bits set that clamping clears, so the expected result is reached
    // only if the scalar is clamped on use.
    SecureBytes scalar = hexSecret("a54f4c828768a77796d343651b334a1868cc800ff7302462a754596d7106aaec");
    const QByteArray u = QByteArray::fromHex("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c");
    EXPECT_EQ(hex(x25519SharedSecret(scalar, u)), "c3d89ff37636754fb20b47e211fff5dc8f71966b81e11e294310588b2e537259");

    SecureBytes alice = hexSecret("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb");
    SecureBytes bob = hexSecret("5dafade0eaed6963904de9d7bc9a6208e7f665b912b9747ce6c2049c571ebee6");
    const QByteArray alicePub = x25519PublicKey(alice);
    const QByteArray bobPub = x25519PublicKey(bob);
    EXPECT_EQ(alicePub.toHex(), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(bobPub.toHex(), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    const char* shared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
    EXPECT_EQ(hex(x25519SharedSecret(alice, bobPub)), shared);
    EXPECT_EQ(hex(x25519SharedSecret(bob, alicePub)), shared);
}

TEST(X25519, ClampingAndBadKeys) {
    SecureBytes scalar(32);
    for (auto& b : scalar)
        b = 0xFF;
    clampX25519Scalar(scalar);
    // At the front 0xFF loses its three low bits and becomes 0xF8. At the back it loses bit 7 and
    // keeps bit 6, which gives 0x7F.
    EXPECT_EQ(scalar[0], 0xF8);
    EXPECT_EQ(scalar[31], 0x7F);
    EXPECT_THROW(x25519SharedSecret(scalar, QByteArray(31, '\x09')), std::invalid_argument);
    // A low-order point gives the all-zero secret, which the library refuses.
    EXPECT_THROW(x25519SharedSecret(scalar, QByteArray(32, '\0')), std::runtime_error);
}

// RFC 5869 appendix A, test cases 1 and 3 (empty salt and info).
TEST(HkdfSha256, Rfc5869Vectors) {
    // SHA-256 yields 32 bytes per round, so 42 bytes of output need a second round, of which 10
    // bytes are used.
    SecureBytes ikm = hexSecret("0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b");
    EXPECT_EQ(hex(hkdfSha256(ikm, QByteArray::fromHex("000102030405060708090a0b0c"),
                             QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9"), 42)),
              "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
    EXPECT_EQ(hex(hkdfSha256(ikm, {}, {}, 42)),
              "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
}

TEST(Gf256, TablesAndProducts) {
    const auto& exp = gf256::expTable();
    const auto& log = gf256::logTable();
    EXPECT_EQ(exp[0], 1);
    EXPECT_EQ(exp[1], 0x03);
    // Addition is XOR in this field: 3 times 3 is 6 XOR 3 = 5, and 5 times 3 is 0x0A XOR 0x05 =
    // 0x0F.
    EXPECT_EQ(exp[2], 0x05);
    EXPECT_EQ(exp[3], 0x0F);
    EXPECT_EQ(exp[255], 1);
    EXPECT_EQ(log[1], 0);
    EXPECT_EQ(log[3], 1);
    EXPECT_EQ(gf256::mul(0x53, 0xCA), 0x01);
    // Zero has no logarithm, so a product through the tables has to treat it apart.
    EXPECT_EQ(gf256::mul(0, 0x53), 0);
    EXPECT_EQ(gf256::mul(0x57, 0x83), 0xC1);  // the worked example of the AES standard
    // 3 generates the multiplicative group: the first cycle holds every non-zero byte once.
    std::array<bool, 256> seen{};
    // The powers are stored for a second cycle, so the sum of two logarithms, at most 254 + 254 =
    // 508, can be looked up without a reduction modulo 255.
    for (int i = 0; i < 255; ++i) {
        EXPECT_FALSE(seen[exp[i]]) << i;
        seen[exp[i]] = true;
        EXPECT_EQ(exp[i + 255], exp[i]);
    }
    EXPECT_FALSE(seen[0]);
}
