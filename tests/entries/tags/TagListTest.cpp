// Tag and category list rules.

#include "app/entries/tags/TagList.h"

#include <gtest/gtest.h>

namespace lockmere {
namespace {

TEST(TagList, AddTrimsAndRefusesExactDuplicates) {
    const QStringList tags{QStringLiteral("arbeit")};
    // The input is trimmed before it is compared and stored, which is why " arbeit " below counts
    // as a duplicate.
    EXPECT_EQ(tagsWithAdded(tags, QStringLiteral("  privat  ")), (QStringList{"arbeit", "privat"}));
    EXPECT_EQ(tagsWithAdded(tags, QStringLiteral(" arbeit ")), std::nullopt);
    // A blank input gives the same empty result as a duplicate: nothing to add.
    EXPECT_EQ(tagsWithAdded(tags, QStringLiteral("   ")), std::nullopt);
    // Another letter case is another tag.
    EXPECT_EQ(tagsWithAdded(tags, QStringLiteral("Arbeit")), (QStringList{"arbeit", "Arbeit"}));
    // One removal takes out the first match and leaves a later equal tag in place.
    EXPECT_EQ(tagsWithout({"a", "b", "a"}, QStringLiteral("a")), (QStringList{"b", "a"}));
}

TEST(TagList, SuggestionsSkipTagsOnTheEntryAndFilterByTheInput) {
    const QStringList source{QStringLiteral("Finanzen"), QStringLiteral("Familie")};
    const QStringList onEntry{QStringLiteral("Finanzen")};
    EXPECT_EQ(tagSuggestions(QStringLiteral("fa"), source, onEntry), (QStringList{"Familie"}));
    EXPECT_EQ(tagSuggestions(QStringLiteral(" FA "), source, onEntry), (QStringList{"Familie"}));
    // "fi" would match "Finanzen", but that tag is already on the entry, so nothing is left to
    // suggest.
    EXPECT_TRUE(tagSuggestions(QStringLiteral("fi"), source, onEntry).isEmpty());
    // With no input and no tags on the entry, the whole source list comes back in its order.
    EXPECT_EQ(tagSuggestions(QString(), source, {}), source);
}

TEST(TagList, CategoriesFollowTheSameRule) {
    EXPECT_EQ(categoriesWithAdded({"Login"}, QStringLiteral(" Reisen ")), (QStringList{"Login", "Reisen"}));
    // A category already listed is refused with an empty optional, as with tags.
    EXPECT_EQ(categoriesWithAdded({"Login"}, QStringLiteral("Login")), std::nullopt);
}

}  // namespace
}  // namespace lockmere
