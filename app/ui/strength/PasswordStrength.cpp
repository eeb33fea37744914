/*
 * Scores a password from 0 to 4. Length and character classes earn points; a common password is
 * then capped at 1, and any other loses a point each for a keyboard sequence and for repetition.
 * The common-list and sequence checks work on lower-cased text, while the repetition check
 * compares the characters as typed.
 */
#include "app/ui/strength/PasswordStrength.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace lockmere {

namespace {

// Only these count as symbols for the score; others, such as ~ or /, earn nothing.
constexpr QStringView kScoreSymbols = u"!@#$%^&*()[]{}_+-=|;:,.<>?\"";
constexpr QStringView kTrailingRunChars = u"0123456789!@#$%^&*";

// Matched in pieces of four characters, so a shorter entry would never match. A run is found only
// in the direction written here, which is why the digits appear both ways.
constexpr QStringView kSequences[] = {
    u"qwertyuiop", u"asdfghjkl", u"zxcvbnm",    u"qwertzuiop", u"qwertz",
    u"qazwsx",     u"1qaz2wsx",  u"1234567890", u"0987654321", u"abcdefghij",
};

// Entries must be lower case, because the text looked up has been lower-cased.
constexpr QStringView kCommonPasswords[] = {
    u"password",  u"password1", u"password!",  u"password1!", u"12345",      u"123456",      u"1234567",
    u"12345678",  u"123456789", u"1234567890", u"qwerty",     u"qwerty123",  u"qwertyuiop",  u"asdfgh",
    u"asdfghjkl", u"zxcvbn",    u"zxcvbnm",    u"admin",      u"admin1",     u"admin123",    u"administrator",
    u"letmein",   u"welcome",   u"welcome1",   u"welcome123", u"monkey",     u"dragon",      u"master",
    u"sunshine",  u"football",  u"baseball",   u"hockey",     u"soccer",     u"iloveyou",    u"princess",
    u"starwars",  u"shadow",    u"superman",   u"batman",     u"spiderman",  u"pokemon",     u"tigger",
    u"jordan",    u"michael",   u"jennifer",   u"jessica",    u"ashley",     u"amanda",      u"samantha",
    u"thomas",    u"andrew",    u"andrea",     u"joshua",     u"matthew",    u"nicholas",    u"robert",
    u"william",   u"charles",   u"daniel",     u"george",     u"111111",     u"000000",      u"666666",
    u"123123",    u"abc123",    u"abcd1234",   u"qazwsx",     u"qazwsxedc",  u"trustno1",    u"access",
    u"flower",    u"shadow1",   u"killer",     u"hunter",     u"buster",     u"cheese",      u"tigers",
    u"computer",  u"internet",  u"service",    u"secret",     u"banana",     u"pepper",      u"whatever",
    u"orange",    u"cookie",    u"coffee",     u"mustang",    u"master1",    u"maverick",    u"liverpool",
    u"arsenal",   u"chelsea",   u"corvette",   u"passwort",   u"passwort1",  u"passwort123", u"kennwort",
    u"geheim",    u"sommer",    u"winter",     u"sommer2024", u"winter2024", u"hallo123",    u"test123",
    u"qwertz",    u"qwertz123", u"asdfg",      u"1q2w3e",     u"1q2w3e4r",   u"123qwe",
};
// Adding or removing an entry means changing this number too.
static_assert(std::size(kCommonPasswords) == 111);

bool isOnCommonList(QStringView text) {
    // Sorted once, on first use, because binary_search needs sorted input. The views point at
    // string literals, so they stay valid for the whole run.
    static const std::vector<QStringView> sorted = [] {
        std::vector<QStringView> list(std::begin(kCommonPasswords), std::end(kCommonPasswords));
        std::sort(list.begin(), list.end());
        return list;
    }();
    return std::binary_search(sorted.begin(), sorted.end(), text);
}

// The text without its longest suffix made of digits and !@#$%^&*.
QStringView withoutTrailingRun(QStringView text) {
    // "sommer2023!" becomes "sommer"; a text of digits alone becomes empty.
    qsizetype end = text.size();
    while (end > 0 && kTrailingRunChars.contains(text[end - 1]))
        --end;
    return text.first(end);
}

bool isLineBreak(QChar c) { return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029); }

// True when the `width` characters at `at` contain no line break and are repeated right after.
bool groupRepeats(QStringView text, qsizetype at, qsizetype width) {
    // Both groups must fit, which also keeps every index below inside the text.
    if (at + 2 * width > text.size())
        return false;
    for (qsizetype k = 0; k < width; ++k) {
        if (isLineBreak(text[at + k]) || text[at + k] != text[at + width + k])
            return false;
    }
    return true;
}

}  // namespace

// Lower-cases the text and undoes common character swaps, so "P@$$w0rd" becomes "password". Digits
// at the end are mapped as well: "admin1" turns into "admini", which is why isCommonPassword looks
// up the plain lower-case form too.
QString leetNormalize(QStringView password) {
    QString out = password.toString().toLower();
    for (QChar& c : out) {
        switch (c.unicode()) {
            case u'@':
                c = u'a';
                break;
            case u'!':
            case u'1':
                c = u'i';
                break;
            case u'0':
                c = u'o';
                break;
            case u'3':
                c = u'e';
                break;
            case u'5':
            case u'$':
                c = u's';
                break;
            case u'7':
                c = u't';
                break;
            default:
                break;
        }
    }
    return out;
}

bool isCommonPassword(QStringView password) {
    const QString lower = password.toString().toLower();
    if (isOnCommonList(lower))
        return true;
    const QString leet = leetNormalize(password);
    if (isOnCommonList(leet))
        return true;
    // Catches a listed word with digits or symbols added: "Passwort2023!" is reduced to
    // "passwort".
    const QStringView strippedLower = withoutTrailingRun(lower);
    if (strippedLower.size() >= 4 && isOnCommonList(strippedLower))
        return true;
    // Needed when both tricks are combined: "P@ssw0rd99" becomes "password99" and then "password",
    // which neither step finds alone.
    const QStringView strippedLeet = withoutTrailingRun(leet);
    return strippedLeet.size() >= 4 && isOnCommonList(strippedLeet);
}

bool hasKeyboardSequence(QStringView password) {
    const QString lower = password.toString().toLower();
    for (QStringView sequence : kSequences) {
        // Slides a window of four over the sequence: "qwertyuiop" gives seven pieces, from "qwer"
        // to "uiop". One piece anywhere in the password is enough.
        for (qsizetype start = 0; start + 4 <= sequence.size(); ++start) {
            if (lower.contains(sequence.sliced(start, 4)))
                return true;
        }
    }
    return false;
}

bool hasRepetition(QStringView password) {
    const qsizetype n = password.size();
    if (n < 4)
        return false;
    // Tries each start for four equal characters, a doubled pair ("abab") or a doubled triple
    // ("abcabc"). In "xabcabc" the triple is found at i = 1. Case matters, so "abAB" does not
    // count.
    for (qsizetype i = 0; i + 4 <= n; ++i) {
        const QChar c = password[i];
        if (!isLineBreak(c) && password[i + 1] == c && password[i + 2] == c && password[i + 3] == c)
            return true;
        if (groupRepeats(password, i, 2) || groupRepeats(password, i, 3))
            return true;
    }
    return false;
}

int passwordStrength(QStringView password) {
    if (password.isEmpty())
        return 0;

    int score = 0;
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji,
    // counts as two.
    if (password.size() >= 8)
        ++score;
    if (password.size() >= 16)
        ++score;

    bool upper = false, lower = false, digit = false, symbol = false;
    for (QChar c : password) {
        const char16_t u = c.unicode();
        // Only ASCII letters count for the classes; an umlaut adds to the length and nothing else.
        upper = upper || (u >= u'A' && u <= u'Z');
        lower = lower || (u >= u'a' && u <= u'z');
        digit = digit || (u >= u'0' && u <= u'9');
        symbol = symbol || kScoreSymbols.contains(c);
    }
    // The bools add as 0 or 1. Upper and lower case earn their one point only together, so the
    // total can reach 5.
    score += (upper && lower) + digit + symbol;

    // "Password1!" has earned 4 points by now but is on the list, so it gets 1. "admin" has earned
    // none and stays at 0.
    if (isCommonPassword(password))
        return std::min(score, 1);

    score -= hasKeyboardSequence(password);
    score -= hasRepetition(password);
    // The clamp comes after the deductions, so a full 5 can absorb one: "Qwertz-Baum-2024" loses a
    // point for "qwer" and still gets 4. "abab" would fall to -1 and gets 0.
    return std::clamp(score, 0, 4);
}

}  // namespace lockmere
