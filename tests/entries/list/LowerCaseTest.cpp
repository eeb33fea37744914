#include "app/entries/list/LowerCase.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace lockmere {
namespace {

// The fast lower-casing must agree with QString::toLower everywhere, including the characters
// that force the full conversion (U+0130, characters outside the BMP) and those whose simple
// and full mappings could differ.
TEST(LowerCase, AgreesWithQStringToLower) {
    const QStringList texts = {
        "",
        "ABC def",
        QString::fromUtf8("ÄÖÜ ẞ ß Straße"),
        QString::fromUtf8("İstanbul"),                          // U+0130 -> i + combining dot
        QString::fromUtf8("ΣΊΣΥΦΟΣ ς"),                         // Greek, final sigma
        QString::fromUtf8("\xF0\x90\x90\x80 Deseret"),          // U+10400, lower-cases outside the BMP
        QString::fromUtf8("\xE2\x84\xAA Kelvin \xE2\x84\xAB"),  // Kelvin and Ångström signs
        QString::fromUtf8("ǅ ǈ ǋ title-case digraphs"),
        QString::fromUtf8("\xF0\x9F\x98\x80 emoji"),
    };
    const QStringList queries = {"",
                                 "i",
                                 QString::fromUtf8("i̇"),
                                 "k",
                                 QString::fromUtf8("σ"),
                                 QString::fromUtf8("ß"),
                                 QString::fromUtf8("\xF0\x90\x90\xA8"),
                                 QString::fromUtf8("ǆ"),
                                 "str",
                                 " "};
    for (const auto& text : texts) {
        EXPECT_EQ(lowerCased(text), text.toLower()) << text.toStdString();
        for (const auto& query : queries)
            EXPECT_EQ(lowerCasedContains(text, query), text.toLower().contains(query))
                << text.toStdString() << " / " << query.toStdString();
    }
}

}  // namespace
}  // namespace lockmere
