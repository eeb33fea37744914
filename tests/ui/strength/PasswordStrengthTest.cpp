/*
 * Pins down the password score and the pattern checks beside it with tables of inputs. The score
 * table covers length, character classes, the list of common passwords and the deductions for
 * patterns. The second test calls the helpers directly, each with inputs that must match and near
 * misses that must not.
 */
#include "app/ui/strength/PasswordStrength.h"

#include <gtest/gtest.h>

namespace lockmere {
namespace {

TEST(PasswordStrength, ScoreTable) {
    struct Case {
        QStringView password;
        int score;
        const char* why;
    };
    // The limit of 4 applies after the deductions: 16 characters of all classes earn 5, so one
    // sequence still leaves 4, and a sequence plus a repetition leaves 3.
    const Case cases[] = {
        {u"", 0, "empty"},
        {u"abc", 0, "short, one case, nothing else"},
        {u"abcdefgh", 0, "8 lower-case letters, alphabet sequence"},
        {u"Password1!", 1, "on the list once lower-cased (classes alone give 4)"},
        {u"P@ssw0rd", 1, "leet form is on the list"},
        {u"passw0rt", 1, "leet form of a German list entry"},
        {u"Sommer2024!", 1, "list entry after stripping the trailing digits and symbols"},
        {u"W3lc0me#", 1, "list entry after leet and stripping"},
        {u"Q1!axbyczw", 4, "10 characters, all classes, no penalty"},
        {u"Q1!asdfxyz", 3, "10 characters with a keyboard sequence"},
        {u"Q1!asdfsdf", 2, "10 characters with a sequence and a repeated triple"},
        {u"Kx9#mPv2$Lq8&Zr4", 4, "16 characters, all classes: 5 limited to 4"},
        {u"Kx9#mPv2$Lq8&Zr4WERT", 4, "a qwertz-row sequence costs one of 5"},
        {u"Kx9#mPv2$Lq8&Zr4wertabab", 3, "sequence and repetition"},
        {u"Zz9#aaaaabab", 3, "two kinds of repetition cost one point in total"},
        {u"\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df1", 2, "only ASCII letters count as cases"},
        {u"Kx9\"mPvLq", 4, "the double quotation mark is a symbol of the score"},
        {u"Kx9~mPvLq", 3, "the tilde is not"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passwordStrength(c.password), c.score) << c.password.toString().toStdString() << ": " << c.why;
}

TEST(PasswordStrength, Patterns) {
    // Letters are lower-cased and look-alikes replaced: 0 becomes o, 1 and ! become i, 3 e, 5 and
    // $ s, 7 t and @ a.
    EXPECT_EQ(leetNormalize(u"P@$$W0RD!1357"), u"passwordiiest");

    for (QStringView yes : {u"aaaa", u"xabab", u"abcabc", u"1212", u"--zz!!!!"})
        EXPECT_TRUE(hasRepetition(yes)) << yes.toString().toStdString();
    // Three equal characters are too few, case must agree, line breaks do not take part, and a
    // repeated group of four is not detected.
    for (QStringView no : {u"aaa", u"abAB", u"abcABC", u"a\na\n", u"\n\n\n\n", u"ab\rab\r", u"abcdabcd"})
        EXPECT_FALSE(hasRepetition(no)) << no.toString().toStdString();

    for (QStringView yes : {u"xQWERx", u"0987", u"7890", u"1qaz", u"ghij", u"ertz"})
        EXPECT_TRUE(hasKeyboardSequence(yes)) << yes.toString().toStdString();
    // Reversed letter rows, runs of three and runs that leave the row do not count.
    for (QStringView no : {u"rewq", u"hgfd", u"qwe", u"3210", u"jklz"})
        EXPECT_FALSE(hasKeyboardSequence(no)) << no.toString().toStdString();

    for (QStringView yes : {u"QWERTZ", u"Geheim!!", u"k3nnw0rt", u"administrator2024"})
        EXPECT_TRUE(isCommonPassword(yes)) << yes.toString().toStdString();
    // Digits are stripped at the end only, so a leading 2024 prevents the match.
    for (QStringView no : {u"passwor", u"2024password", u"geheimnis"})
        EXPECT_FALSE(isCommonPassword(no)) << no.toString().toStdString();
}

}  // namespace
}  // namespace lockmere
