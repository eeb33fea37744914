// The entry form's validators and the rules that turn the form into a stored entry.

#include "app/core/time/Clock.h"
#include "app/entries/edit/EntryFormValidators.h"
#include "app/entries/edit/EntryFormValues.h"
#include "app/platform/Environment.h"
#include "tests/support/Overrides.h"

#include <gtest/gtest.h>

namespace lockmere {
namespace {

// Checks the form's rules without any widget. The validators take the text as typed and return
// `std::nullopt` when it passes or the German message when it does not. `totpConfigToStore`,
// `editedEntry` and `newEntryFromForm` then turn an `EntryFormValues` into what is stored, with
// the current time handed in by the caller. Validating and storing are separate steps, so each has
// to cope with surrounding blanks itself.
const QString kEmailMessage = QStringLiteral("Ungültige E-Mail-Adresse");
const QString kWebsiteMessage = QStringLiteral("URL muss mit http:// oder https:// beginnen");
const QString kTotpMessage = QStringLiteral("Ungültiger TOTP-Schlüssel (nur A-Z, 2-7 erlaubt)");

TEST(EntryFormValidators, TitleEmailAndWebsite) {
    // Blanks are ignored when judging the title, so three spaces count as no title at all.
    EXPECT_EQ(validateEntryTitle(QStringLiteral("   ")), QStringLiteral("Bezeichnung ist erforderlich"));
    EXPECT_EQ(validateEntryTitle(QStringLiteral(" Bank ")), std::nullopt);

    struct Case {
        const char* input;
        bool passes;
    };
    // The e-mail is optional, so an empty text passes. Otherwise the cases ask for exactly one at
    // sign, no inner space, and a dot with text on both sides after the at sign.
    const Case emails[] = {
        {"", true},
        {"  anna@example.de  ", true},
        {"anna@example", false},      // no dot after the at sign
        {"anna@@example.de", false},  // two at signs
        {"@example.de", false},
        {"anna@.de", false},
        {"an na@example.de", false},
        {"anna@example.", false},
    };
    // The table compares only pass or fail; the exact message is checked once below.
    for (const Case& c : emails)
        EXPECT_EQ(validateEmail(QString::fromUtf8(c.input)) == std::nullopt, c.passes) << c.input;
    EXPECT_EQ(validateEmail(QStringLiteral("x")), kEmailMessage);

    // Also optional, and surrounding blanks do not matter. Only the two lower-case schemes are
    // accepted, and a bare host name is refused.
    const Case websites[] = {
        {"", true},
        {"https://example.de", true},
        {" http://example.de ", true},
        {"HTTPS://example.de", false},  // the scheme test is case-sensitive
        {"example.de", false},
        {"ftp://example.de", false},
    };
    for (const Case& c : websites)
        EXPECT_EQ(validateWebsite(QString::fromUtf8(c.input)) == std::nullopt, c.passes) << c.input;
    EXPECT_EQ(validateWebsite(QStringLiteral("example.de")), kWebsiteMessage);
}

// The second argument tells whether the section is open.
TEST(EntryFormValidators, TotpSecret) {
    struct Case {
        const char* input;
        bool passes;
    };
    // Base32 uses A-Z and 2-7, so each of the digits 0, 1, 8 and 9 is refused. Spaces may separate
    // groups, but a hyphen may not, and "=" is allowed only at the end.
    const Case cases[] = {
        {"jbsw y3dp ehpk 3pxp", true},  // lower-case groups separated by spaces
        {"JBSWY3DPEHPK3PXP==", true},   // trailing padding
        {"JBSW0Y3DP", false},          {"JBSW1Y3DP", false}, {"JBSW8Y3DP", false},
        {"JBSW9Y3DP", false},          {"JBSW=Y3DP", false},  // "=" inside the text
        {"JBSW-Y3DP", false},          {"   ", true},         // blanks count as empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(validateTotpSecret(QString::fromUtf8(c.input), true) == std::nullopt, c.passes) << c.input;
    EXPECT_EQ(validateTotpSecret(QStringLiteral("0000"), true), kTotpMessage);
    // A closed section is not checked.
    EXPECT_EQ(validateTotpSecret(QStringLiteral("0000"), false), std::nullopt);
}

// Supplies a stored entry, the form as it would look after loading that entry, and a fixed current
// time.
class EntryFormValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads the member on each call, so a test that changes `now` also moves the
        // clock.
        Environment::current().clock = [this] { return now; };
    }

    // The three times differ from each other and from `now`, so a value copied from the wrong
    // field shows up in a comparison. The TOTP settings differ from the defaults for the same
    // reason.
    static VaultEntry storedEntry() {
        VaultEntry e =
            VaultEntry::create({.id = QStringLiteral("e1"),
                                .title = QStringLiteral("Bank"),
                                .password = QStringLiteral("alt"),
                                .otp = TotpConfig{QStringLiteral("OLDSECRET"), QStringLiteral("SHA256"), 8, 60},
                                .iconBase64 = QStringLiteral("aWNvbg=="),
                                .createdAt = 1000,
                                .modifiedAt = 2000,
                                .passwordChangedAt = 1500});
        return e;
    }

    // An absent password becomes an empty input, and the TOTP section is open only if there is a
    // configuration. The icon is not copied, so an edit can keep it only by taking it from the
    // stored entry.
    static EntryFormValues formOf(const VaultEntry& e) {
        EntryFormValues form;
        form.title = e.title;
        form.password = e.password.value_or(QString());
        form.loadedTotp = e.otp;
        form.totpSectionOpen = e.otp.has_value();
        form.totpSecret = e.otp ? e.otp->secret : QString();
        form.favorite = e.favorite;
        return form;
    }

    qint64 now = 1'700'000'000'000;
};

TEST_F(EntryFormValuesTest, NewSecretKeepsTheLoadedSettingsAndBlanksKeepTheLoadedConfiguration) {
    EntryFormValues form = formOf(storedEntry());
    // The four-letter groups are joined and raised to "ABCDEFGH"; SHA256, 8 and 60 come from
    // `loadedTotp`.
    form.totpSecret = QStringLiteral("abcd efgh");
    EXPECT_EQ(totpConfigToStore(form), (TotpConfig{QStringLiteral("ABCDEFGH"), QStringLiteral("SHA256"), 8, 60}));

    // Nothing was loaded into this form, so a new secret gets the defaults SHA1, 6 and 30.
    EntryFormValues fresh;
    fresh.totpSectionOpen = true;
    fresh.totpSecret = QStringLiteral("abcd");
    EXPECT_EQ(totpConfigToStore(fresh), (TotpConfig{QStringLiteral("ABCD"), QStringLiteral("SHA1"), 6, 30}));

    // An emptied input, or one of blanks only, keeps what was loaded (none for a new entry).
    for (const QString& input : {QString(), QStringLiteral("   ")}) {
        // Emptying the input is not a way to remove the configuration: the whole loaded one comes
        // back, old secret included.
        form.totpSecret = input;
        EXPECT_EQ(totpConfigToStore(form), storedEntry().otp);
        fresh.totpSecret = input;
        EXPECT_EQ(totpConfigToStore(fresh), std::nullopt);
    }

    // A closed section wins over both the loaded configuration and a valid secret still in the
    // input.
    form.totpSectionOpen = false;  // "OTP entfernen"
    form.totpSecret = QStringLiteral("ABCD");
    EXPECT_EQ(totpConfigToStore(form), std::nullopt);
}

// The time follows the password by comparing the form's text with the stored one: the same text
// keeps 1500, an empty one removes the time, any other text sets `now`.
TEST_F(EntryFormValuesTest, PasswordChangedAtIsKeptRemovedOrNow) {
    const VaultEntry stored = storedEntry();
    struct Case {
        QString password;
        std::optional<qint64> expected;
    };
    const Case cases[] = {
        {QStringLiteral("alt"), 1500},  // unchanged
        {QString(), std::nullopt},      // emptied
        {QStringLiteral("neu"), now},   // changed
        {QStringLiteral("alt "), now},  // passwords are not trimmed
    };
    for (const Case& c : cases) {
        EntryFormValues form = formOf(stored);
        form.password = c.password;
        // Each case starts from the same stored entry, with only the password differing.
        const VaultEntry saved = editedEntry(stored, form, now);
        EXPECT_EQ(saved.passwordChangedAt, c.expected) << c.password.toStdString();
        EXPECT_EQ(saved.modifiedAt, now);
        EXPECT_EQ(saved.id, stored.id);
        EXPECT_EQ(saved.createdAt, stored.createdAt);
        // Not part of the form, so it must survive the edit unchanged.
        EXPECT_EQ(saved.iconBase64, stored.iconBase64);
    }
}

// Title and e-mail lose their surrounding blanks, while notes and password are stored exactly as
// typed, since blanks there may be meant.
TEST_F(EntryFormValuesTest, TextInputsAreTrimmedOrLeftOut) {
    EntryFormValues form;
    form.title = QStringLiteral(" Mail ");
    form.username = QStringLiteral("  ");  // only spaces: stored as an empty text
    form.email = QStringLiteral(" anna@example.de ");
    form.notes = QStringLiteral(" zwei\nZeilen ");
    form.password = QStringLiteral(" pw ");
    form.favorite = true;
    const VaultEntry created = newEntryFromForm(form, now);
    EXPECT_EQ(created.title, QStringLiteral("Mail"));
    // This would fail for `std::nullopt`, so the text has to be present though empty. The website
    // below was never filled in and is left out, which means emptiness is judged before trimming.
    EXPECT_EQ(created.username, QString());
    EXPECT_EQ(created.email, QStringLiteral("anna@example.de"));
    EXPECT_EQ(created.website, std::nullopt);
    EXPECT_EQ(created.notes, QStringLiteral(" zwei\nZeilen "));
    EXPECT_EQ(created.password, QStringLiteral(" pw "));
    EXPECT_EQ(created.passwordChangedAt, now);
    EXPECT_EQ(created.otp, std::nullopt);
    EXPECT_TRUE(created.favorite);
    EXPECT_EQ(created.createdAt, now);

    EntryFormValues titleOnly;
    titleOnly.title = QStringLiteral(" Nur Titel ");
    // The third argument fixes the new entry's id; the call above leaves it out.
    const VaultEntry bare = newEntryFromForm(titleOnly, now, QStringLiteral("fixed-id"));
    EXPECT_EQ(bare.id, QStringLiteral("fixed-id"));
    EXPECT_EQ(bare.title, QStringLiteral("Nur Titel"));
    // Fields left empty must be absent, not stored as empty texts, and without a password no time
    // of change is set.
    EXPECT_FALSE(bare.username || bare.password || bare.email || bare.website || bare.notes || bare.category ||
                 bare.passwordChangedAt);
    EXPECT_TRUE(bare.tags.isEmpty());
}

}  // namespace
}  // namespace lockmere
