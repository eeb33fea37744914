/*
 * Pins the text forms of the enumerations and exceptions as exact strings, so a renamed, added or
 * reordered value makes a comparison fail. A template walks an enumeration through enumValues,
 * collects each enumText and checks on the way that enumName and enumFromName undo each other. The
 * tests then compare the collected list with a literal one, order included.
 */
#include "app/core/errors/Exceptions.h"
#include "app/core/model/FieldType.h"
#include "app/core/model/VaultMemberRole.h"
#include "app/core/model/VaultState.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace lockmere;

namespace {

template <typename E>
QStringList textForms() {
    QStringList out;
    for (E value : enumValues<E>()) {
        out.append(enumText(value));
        // enumFromName gives an optional, so an unknown name fails here just as a wrong value
        // does. EXPECT does not stop the loop, and the full list still reaches the caller for its
        // own comparison.
        EXPECT_EQ(enumFromName<E>(enumName(value)), value);
    }
    return out;
}

}  // namespace

TEST(EnumNames, TextFormsAndValueOrder) {
    EXPECT_EQ(textForms<VaultState>(), (QStringList{"VaultState.uninitialized", "VaultState.loading",
                                                    "VaultState.locked", "VaultState.unlocked", "VaultState.error"}));
    EXPECT_EQ(textForms<FieldType>(), (QStringList{"FieldType.text", "FieldType.password", "FieldType.url",
                                                   "FieldType.email", "FieldType.phone", "FieldType.date",
                                                   "FieldType.pin", "FieldType.note", "FieldType.secret"}));
    EXPECT_EQ(textForms<VaultMemberRole>(),
              (QStringList{"VaultMemberRole.owner", "VaultMemberRole.editor", "VaultMemberRole.viewer"}));
    EXPECT_EQ(textForms<KeyDerivationErrorReason>(),
              (QStringList{"KeyDerivationErrorReason.validationFailed", "KeyDerivationErrorReason.outOfMemory",
                           "KeyDerivationErrorReason.timeout", "KeyDerivationErrorReason.unknown"}));
    // A value added to one of these enumerations has to be added to its list here too, at the same
    // position.
    EXPECT_EQ(textForms<EmergencyKeypairError>(),
              (QStringList{"EmergencyKeypairError.wrongMasterPassword", "EmergencyKeypairError.localBlobCorrupt"}));
    // The kinds' names appear in log lines; the array follows the enumeration to its last value.
    EXPECT_EQ(enumText(ErrorKind::wrongPassword), "ErrorKind.wrongPassword");
    EXPECT_EQ(enumText(ErrorKind::denied), "ErrorKind.denied");

    EXPECT_EQ(enumFromName<VaultMemberRole>(QStringLiteral("Owner")), std::nullopt);  // names are exact
    EXPECT_EQ(enumFromName<FieldType>(std::string_view("")), std::nullopt);
}

TEST(EnumNames, ExceptionTextFormsLeaveTheReasonOut) {
    // The reason is set to outOfMemory, yet the expected text holds just the class name and the
    // message.
    const KeyDerivationException e(QStringLiteral("Nicht genug Speicher"), KeyDerivationErrorReason::outOfMemory);
    EXPECT_EQ(e.toString(), QStringLiteral("KeyDerivationException: Nicht genug Speicher"));
    EXPECT_EQ(errorText(e), e.toString());
    EXPECT_EQ(VaultCryptoException(QStringLiteral("m")).toString(), QStringLiteral("VaultCryptoException: m"));
}
