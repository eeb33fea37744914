/*
 * Checks the parts of the breach check that need neither network nor event loop: the SHA-1 split
 * into prefix and suffix, the parser for an answer, the order of results, and the texts for counts
 * and failures. One convention links them: a positive count means found, 0 means not found and -1
 * means failed; the parser returns these values and the sort ranks by them. Most cases are rows of
 * tables, and the helpers at the top build answers with valid lines or of an exact size.
 */
#include "app/entries/breach/BreachErrorText.h"
#include "app/entries/breach/BreachRange.h"
#include "app/entries/breach/BreachResult.h"

#include <gtest/gtest.h>

using namespace lockmere;

namespace {

// SHA-1("password") = 5BAA61E4C9B93F3F0682250B6CF8331B7EE68FD8
const QString kRangeSuffix = QStringLiteral("1E4C9B93F3F0682250B6CF8331B7EE68FD8");
// A well-formed suffix that differs from the wanted one, for lines the search has to pass over.
const QString kRangeOther = QStringLiteral("00D4F6E8FA6EECAD2A3AA415EEC418D38EC");

// Ends in CRLF; rows that need another ending or a broken line put their bytes together by hand.
QByteArray line(const QString& hash, const QByteArray& count) { return hash.toLatin1() + ':' + count + "\r\n"; }

// An answer of exactly `size` bytes whose last line holds the suffix with count 7.
QByteArray answerOfSize(qint64 size) {
    // Both lines are 39 bytes long (35 digits, colon, one digit, CRLF). For 1,048,576 bytes that
    // gives 26,885 filler lines, 22 spaces and the match. These are far fewer than 50,000 lines,
    // so the byte limit alone decides the result. `size` has to be at least 39, or the answer
    // comes out longer than asked.
    const QByteArray match = line(kRangeSuffix, "7");
    const QByteArray filler = line(kRangeOther, "2");
    QByteArray body;
    while (body.size() + filler.size() + match.size() <= size)
        body += filler;
    // The spaces follow the line end of the last filler, so they stand in front of the matching
    // suffix and the parser has to trim them.
    body += QByteArray(size - body.size() - match.size(), ' ');
    body += match;
    return body;
}

}  // namespace

TEST(BreachRange, PasswordGivesPrefixAndSuffixOfItsSha1) {
    // sha1Hex gives lower-case digits, while rangeKeyOf below gives upper-case ones. An empty
    // input is hashed like any other and is no error.
    EXPECT_EQ(sha1Hex(SecureBytes::fromUtf8("password")), QStringLiteral("5bc321d213e91c51bdc9f308e3206873acf1293f"));
    EXPECT_EQ(sha1Hex(SecureBytes()), QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
    const RangeKey key = rangeKeyOf(QStringLiteral("password"));
    EXPECT_EQ(key.prefix, QStringLiteral("5BAA6"));
    EXPECT_EQ(key.suffix, kRangeSuffix);
    // The password's UTF-8 bytes are hashed: "ü" is C3 BC.
    EXPECT_EQ(rangeKeyOf(QStringLiteral("grün")).prefix + rangeKeyOf(QStringLiteral("grün")).suffix,
              sha1Hex(SecureBytes::fromUtf8("gr\xC3\xBCn")).toUpper());
}

TEST(BreachRange, ParserTable) {
    // Just the suffix, without count or line end, so a row can put anything after it.
    const QByteArray hit = kRangeSuffix.toLatin1();
    const QByteArray lower = kRangeSuffix.toLower().toLatin1();
    struct Case {
        const char* name;
        QByteArray answer;
        qint64 expected;
    };
    // A malformed line is skipped and the search goes on, which gives 0 if nothing else matches;
    // an answer that is too big, has too many pieces or is not UTF-8 fails as a whole with -1.
    // Pieces are counted as a split at line feeds yields them: 49,999 feeds and a last line make
    // 50,000. In the last row the hit is the very first piece, yet the 50,000 feeds after it make
    // 50,001 pieces, so the answer still fails.
    const Case cases[] = {
        {"found among others", line(kRangeOther, "3") + line(kRangeSuffix, "42") + line(kRangeOther, "9"), 42},
        {"not present", line(kRangeOther, "3"), 0},
        {"empty answer", "", 0},
        {"lower-case hex matches", lower + ":5", 5},
        {"LF only and no final line feed", kRangeOther.toLatin1() + ":1\n" + hit + ":11", 11},
        {"CRLF and white space around", "  " + hit + ":8 \r\n", 8},
        {"colon with nothing after it is skipped", hit + ":\r\n", 0},
        {"12 digits", hit + ":999999999999", 999'999'999'999},
        {"13 digits are skipped", hit + ":1234567890123", 0},
        {"sign is skipped", hit + ":+5", 0},
        {"second colon is skipped", hit + ":5:6", 0},
        {"34 hex characters are skipped", hit.left(34) + ":5", 0},
        {"non-hex in the hash is skipped", "G" + hit.mid(1) + ":5", 0},
        {"a skipped line does not stop the search", hit + ":x\r\n" + hit + ":6", 6},
        {"the first matching line wins", hit + ":1\r\n" + hit + ":2", 1},
        {"leading zeros", hit + ":007", 7},
        {"not UTF-8 fails", line(kRangeOther, "1") + "\xC3\x28", -1},
        {"exactly 1,048,576 bytes is searched", answerOfSize(kRangeMaxBytes), 7},
        {"1,048,577 bytes fails", answerOfSize(kRangeMaxBytes + 1), -1},
        {"50,000 pieces are searched", QByteArray(49'999, '\n') + hit + ":4", 4},
        {"50,001 pieces fail", QByteArray(50'000, '\n') + hit + ":4", -1},
        {"a final line feed adds a piece", hit + ":4" + QByteArray(50'000, '\n'), -1},
    };
    // The suffix searched for is in upper case in every row, so the lower-case row passes only if
    // the comparison ignores case.
    for (const Case& c : cases)
        EXPECT_EQ(parseRangeResponse(c.answer, kRangeSuffix), c.expected) << c.name;
}

TEST(BreachResults, SortPutsFoundFirstByCountThenSafeThenFailed) {
    // The results differ in their count alone, so the order that comes back is due to nothing
    // else.
    auto sorted = [](std::initializer_list<qint64> counts) {
        QList<BreachResult> results;
        for (qint64 count : counts)
            results.append(BreachResult{{}, count, 0});
        sortBreachResults(results);
        QList<qint64> out;
        for (const BreachResult& result : results)
            out.append(result.count);
        return out;
    };
    EXPECT_EQ(sorted({5, 0, -1, 12}), (QList<qint64>{12, 5, 0, -1}));
    EXPECT_EQ(sorted({-1, 0, -1, 3, 0, 3000000, 1}), (QList<qint64>{3000000, 3, 1, 0, 0, -1, -1}));

    // A negative value puts the first argument ahead. Swapped pairs have to give opposite signs
    // and equal pairs 0, or the sort would have no consistent order to work with.
    const BreachResult failed{{}, -1, 0}, safe{{}, 0, 0}, found{{}, 2, 0}, more{{}, 9, 0};
    EXPECT_EQ(compareBreachResults(failed, failed), 0);
    EXPECT_EQ(compareBreachResults(safe, safe), 0);
    EXPECT_EQ(compareBreachResults(found, found), 0);
    EXPECT_GT(compareBreachResults(failed, safe), 0);
    EXPECT_LT(compareBreachResults(safe, failed), 0);
    EXPECT_LT(compareBreachResults(found, safe), 0);
    EXPECT_GT(compareBreachResults(safe, found), 0);
    EXPECT_LT(compareBreachResults(more, found), 0);
    EXPECT_GT(compareBreachResults(found, more), 0);
}

TEST(BreachResults, FormatBreachCountTable) {
    // The unit is chosen before rounding: 999,999 is below a million, so it becomes 999.999k and
    // then rounds to 1000.0k, not to 1.0 Mio. A half rounds up, as 1,250 gives 1.3k, and the
    // decimal sign is a point in spite of the German unit.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0"},
        {3, "3"},
        {999, "999"},
        {1'000, "1.0k"},
        {1'234, "1.2k"},
        {1'250, "1.3k"},
        {999'949, "999.9k"},
        {999'999, "1000.0k"},
        {1'000'000, "1.0 Mio."},
        {1'500'000, "1.5 Mio."},
        {2'500'000, "2.5 Mio."},
        {123'456'789, "123.5 Mio."},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(formatBreachCount(n), QString::fromUtf8(text)) << n;
}

TEST(BreachResults, ErrorTextTable) {
    // The user sees these texts, so they are fixed word for word: a change of wording has to be
    // made here as well. They hold umlauts, hence the conversion from UTF-8 below.
    const std::pair<BreachFailure, const char*> cases[] = {
        {BreachFailure::timeout,
         "Zeitüberschreitung beim Erreichen von HaveIBeenPwned. Bitte Internetverbindung prüfen."},
        {BreachFailure::clientFailed, "Verbindung zu HaveIBeenPwned fehlgeschlagen. Bitte später erneut versuchen."},
        {BreachFailure::formatError, "Ungültige Antwort vom Breach-Dienst."},
        {BreachFailure::connection, "Keine Internetverbindung oder TLS-Fehler. Bitte später erneut versuchen."},
        {BreachFailure::other, "Prüfung fehlgeschlagen. Bitte später erneut versuchen."},
    };
    for (const auto& [failure, text] : cases)
        EXPECT_EQ(breachErrorText(failure), QString::fromUtf8(text));
}
