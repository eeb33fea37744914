/*
 * Checks the splitting of a secret into M-of-N shares by doing what the program itself never does:
 * putting shares together again. A share is one byte x followed by one byte per secret byte, each
 * being the value at x of a polynomial over GF(256) whose value at 0 is the secret byte. The tests
 * cover argument checks, share layout, every subset at and just below the threshold, and shares
 * taken from separate splits that use the owner's keyed coefficients.
 */
#include "app/sharing/emergency/EmergencyKeyPair.h"
#include "app/sharing/emergency/Gf256.h"
#include "app/sharing/emergency/OwnerCoefficientStream.h"
#include "app/sharing/emergency/ThresholdSplit.h"

#include <gtest/gtest.h>

#include <functional>

using namespace lockmere;
using namespace lockmere::emergency;

namespace {

SecureBytes bytes(std::initializer_list<int> values) {
    SecureBytes out(values.size());
    std::size_t i = 0;
    for (int v : values)
        out[i++] = static_cast<unsigned char>(v);
    return out;
}

// Nonzero elements satisfy a^255 = 1, so the inverse is exp(255 - log a). Zero has no logarithm
// and must not be passed; combine() keeps to this as long as the x values of its shares differ.
std::uint8_t gfInverse(std::uint8_t a) { return gf256::expTable()[255 - gf256::logTable()[a]]; }

// Lagrange interpolation at x = 0. The program never combines shares; this only proves that
// the shares it hands out can be combined.
SecureBytes combine(const std::vector<const SecureBytes*>& shares) {
    // Byte 0 is x, so the secret is one byte shorter than a share. The list must not be empty, and
    // the first share sets the length for the rest.
    const std::size_t length = shares.front()->size() - 1;
    SecureBytes secret(length);
    for (std::size_t j = 0; j < length; ++j) {
        std::uint8_t acc = 0;
        for (std::size_t i = 0; i < shares.size(); ++i) {
            const std::uint8_t xi = (*shares[i])[0];
            std::uint8_t basis = 1;
            for (std::size_t k = 0; k < shares.size(); ++k) {
                if (k == i)
                    continue;
                const std::uint8_t xk = (*shares[k])[0];
                // Subtraction in GF(256) is XOR, so each factor is xk / (xk ^ xi). With shares 1
                // and 2 the divisor is 3 for both: share 1 gets weight 2/3 and share 2 gets 1/3.
                // The weights XOR to 3/3 = 1, so a constant polynomial gives back its own value.
                basis = gf256::mul(basis, gf256::mul(xk, gfInverse(static_cast<std::uint8_t>(xk ^ xi))));
            }
            acc ^= gf256::mul(basis, (*shares[i])[j + 1]);
        }
        secret[j] = acc;
    }
    return secret;
}

// Every subset of `count` indices out of 0..n-1.
void forEachSubset(int n, int count, const std::function<void(const std::vector<int>&)>& visit) {
    std::vector<int> pick;
    // Picks only ever grow upwards, so no subset comes twice: n = 3 and count = 2 give {0,1},
    // {0,2}, {1,2}. The visitor sees the working vector itself and must not keep a reference to
    // it.
    std::function<void(int)> rec = [&](int from) {
        if (static_cast<int>(pick.size()) == count) {
            visit(pick);
            return;
        }
        for (int i = from; i < n; ++i) {
            pick.push_back(i);
            rec(i + 1);
            pick.pop_back();
        }
    };
    rec(0);
}

}  // namespace

TEST(SplitSecret, RefusesBadArgumentsInOrder) {
    const SecureBytes secret = bytes({1, 2, 3});
    struct Case {
        std::size_t secretSize;
        int m, n;
        const char* message;
    };
    const Case cases[] = {
        {0, 0, 0, "Secret must not be empty."},  // before either number is looked at
        {3, 1, 0, "N must be 1..255, got 0"},
        {3, 0, 256, "N must be 1..255, got 256"},  // N before M
        {3, 0, 3, "M must satisfy 1 <= M <= N (got M=0, N=3)"},
        {3, 4, 3, "M must satisfy 1 <= M <= N (got M=4, N=3)"},
    };
    for (const Case& c : cases) {
        SecureBytes s = c.secretSize ? secret.clone() : SecureBytes();
        try {
            splitSecret(s, c.m, c.n);
            ADD_FAILURE() << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The share number must fit one byte, and x = 0 would be the point where the polynomial equals
    // the secret. That leaves 1..255, and three secret bytes make a share of four.
    EXPECT_THROW(encodeShare(0, secret), std::invalid_argument);
    EXPECT_THROW(encodeShare(256, secret), std::invalid_argument);
    EXPECT_EQ(encodeShare(255, secret).size(), 4u);
}

TEST(SplitSecret, ThresholdOneHandsOutTheSecretAndShapesAreRight) {
    const SecureBytes secret = bytes({0xDE, 0xAD, 0xBE, 0xEF});
    const auto shares = splitSecret(secret, 1, 4);
    ASSERT_EQ(shares.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shares[i][0], i + 1);
        // With M = 1 the polynomial has no term besides the secret, so every share carries it in
        // the clear after x.
        EXPECT_TRUE(std::equal(secret.begin(), secret.end(), shares[i].begin() + 1));
    }

    const SecureBytes key = secureRandom().bytes(32);
    const auto twoOfThree = splitSecret(key, 2, 3);
    ASSERT_EQ(twoOfThree.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(twoOfThree[i].size(), 33u);
        EXPECT_EQ(twoOfThree[i][0], i + 1);
    }
    EXPECT_EQ(splitSecret(key, 255, 255).size(), 255u);
}

TEST(SplitSecret, AnyThresholdOfSharesRebuildsTheKeyAndFewerDoNot) {
    const SecureBytes key = secureRandom().bytes(32);
    for (auto [m, n] : {std::pair{2, 3}, std::pair{3, 5}, std::pair{4, 4}, std::pair{1, 2}}) {
        const auto shares = splitSecret(key, m, n);
        forEachSubset(n, m, [&](const std::vector<int>& pick) {
            std::vector<const SecureBytes*> chosen;
            for (int i : pick)
                chosen.push_back(&shares[i]);
            EXPECT_TRUE(combine(chosen).equals(key)) << m << " of " << n;
        });
        // For M = 1 the smaller subset would be empty, and combine() needs at least one share.
        if (m > 1)
            forEachSubset(n, m - 1, [&](const std::vector<int>& pick) {
                std::vector<const SecureBytes*> chosen;
                for (int i : pick)
                    chosen.push_back(&shares[i]);
                // Too few shares still interpolate to some value. It could equal the key only if
                // all 32 bytes happened to match.
                EXPECT_FALSE(combine(chosen).equals(key)) << m - 1 << " of " << n;
            });
    }
}

// Contacts are enrolled one at a time, each enrolment splitting afresh. With the owner's
// keyed coefficients the shares handed out in different enrolments still combine; with
// fresh random coefficients per enrolment they would not.
TEST(SplitSecret, OwnerStreamMakesSharesOfSeparateEnrolmentsCombine) {
    EmergencyKeyPair owner = generateKeyPair();
    const SecureBytes vaultKey = secureRandom().bytes(32);

    auto enrol = [&](int x) {
        // A new stream for each call starts the coefficients from the beginning again, as a later
        // enrolment would. The same owner key, vault, M and N must therefore give the same
        // polynomials, from which only share x is kept, at index x - 1.
        OwnerCoefficientStream stream(owner.privateKey, QStringLiteral("vault-1"), 2, 3);
        return std::move(splitSecret(vaultKey, 2, 3, stream)[x - 1]);
    };
    const SecureBytes first = enrol(1);
    const SecureBytes second = enrol(2);
    const SecureBytes third = enrol(3);
    EXPECT_TRUE(combine({&first, &second}).equals(vaultKey));
    EXPECT_TRUE(combine({&second, &third}).equals(vaultKey));
    EXPECT_TRUE(combine({&first, &third}).equals(vaultKey));
    EXPECT_FALSE(first.equals(second));

    // The fault that the keyed stream mends: independent random splits do not combine.
    const SecureBytes randomFirst = std::move(splitSecret(vaultKey, 2, 3)[0]);
    const SecureBytes randomSecond = std::move(splitSecret(vaultKey, 2, 3)[1]);
    EXPECT_FALSE(combine({&randomFirst, &randomSecond}).equals(vaultKey));

    // Another vault, threshold or owner gives other polynomials.
    auto shareOf = [&](const SecureBytes& privateKey, const QString& vault, int m) {
        // Secret and x = 1 are the same as for `first`, so a differing share can only come from
        // differing coefficients.
        OwnerCoefficientStream stream(privateKey, vault, m, 3);
        return std::move(splitSecret(vaultKey, m, 3, stream)[0]);
    };
    EXPECT_FALSE(shareOf(owner.privateKey, QStringLiteral("vault-2"), 2).equals(first));
    EXPECT_FALSE(shareOf(owner.privateKey, QStringLiteral("vault-1"), 3).equals(first));
    EXPECT_FALSE(shareOf(generateKeyPair().privateKey, QStringLiteral("vault-1"), 2).equals(first));
}
