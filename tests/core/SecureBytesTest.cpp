/*
 * Checks the byte buffer for secrets, the random source and the texts of the exceptions. The
 * buffer test follows one secret through move, clone and wipe, each step building on the one
 * before. The exception texts are compared whole.
 */
#include "app/core/crypto/SecureBytes.h"
#include "app/core/crypto/SecureRandom.h"
#include "app/core/errors/Exceptions.h"

#include <gtest/gtest.h>

#include <array>

using namespace lockmere;

TEST(SecureBytes, MoveLeavesSourceEmptyAndCloneIsIndependent) {
    SecureBytes a = SecureBytes::fromUtf8("secret");
    SecureBytes b = std::move(a);
    EXPECT_TRUE(a.empty());
    ASSERT_EQ(b.size(), 6u);
    SecureBytes c = b.clone();
    // Wiping b after cloning shows that c has its own memory. The wipe keeps the length at 6; it
    // overwrites the bytes and does not empty the buffer.
    b.zeroFill();
    EXPECT_TRUE(b.isAllZero());
    EXPECT_EQ(b.size(), 6u);
    EXPECT_EQ(std::string(c.chars(), c.size()), "secret");
    EXPECT_FALSE(b.equals(c));
    EXPECT_TRUE(c.equals(SecureBytes::fromUtf8("secret")));
}

TEST(SecureRandom, UniformStaysInRangeAndCoversIt) {
    std::array<int, 7> seen{};
    for (int i = 0; i < 2000; ++i)
        ++seen.at(secureRandom().uniform(7));
    // 2000 draws over 7 values give about 286 each, so 150 leaves wide room for chance. A draw of
    // 7 or more would already have thrown in at().
    for (int n : seen)
        EXPECT_GT(n, 150);
    EXPECT_THROW(secureRandom().uniform(0), std::invalid_argument);
}

TEST(Exceptions, TextForms) {
    EXPECT_EQ(VaultServiceException("Tresor ist gesperrt.").toString(), "VaultServiceException: Tresor ist gesperrt.");
    EXPECT_EQ(KeyDerivationException("x", KeyDerivationErrorReason::outOfMemory).toString(),
              "KeyDerivationException: x");
    EXPECT_EQ(TandrelCloudConflictException("m", std::nullopt).toString(),
              "TandrelCloudConflictException: m (serverLastModified=null)");
    EXPECT_EQ(TandrelCloudConflictException("m", 42).toString(),
              "TandrelCloudConflictException: m (serverLastModified=42)");
    EXPECT_EQ(SyncApiException("m", 409).toString(), "SyncApiException(409): m");
    EXPECT_EQ(EmergencyKeypairException("m", EmergencyKeypairError::localBlobCorrupt).toString(),
              "EmergencyKeypairException(localBlobCorrupt): m");
}
