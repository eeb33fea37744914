/*
 * Works out tag suggestions and changed tag lists, returning new lists and leaving the caller's
 * untouched.
 */
#include "app/entries/tags/TagList.h"

namespace lockmere {

// Tags the entry has are skipped by exact spelling, while the typed text matches anywhere and in
// either case: "or" finds "Work". Blank input offers all remaining tags, in source order.
QStringList tagSuggestions(const QString& input, const QStringList& source, const QStringList& entryTags) {
    const QString query = input.toLower().trimmed();
    QStringList suggestions;
    for (const QString& tag : source) {
        if (entryTags.contains(tag))
            continue;
        if (!query.isEmpty() && !tag.toLower().contains(query))
            continue;
        suggestions.append(tag);
    }
    return suggestions;
}

std::optional<QStringList> tagsWithAdded(const QStringList& tags, const QString& text) {
    const QString tag = text.trimmed();
    // None means nothing to add. The comparison is case-sensitive, so "work" can join "Work".
    if (tag.isEmpty() || tags.contains(tag))
        return std::nullopt;
    QStringList added = tags;
    added.append(tag);
    return added;
}

QStringList tagsWithout(QStringList tags, const QString& tag) {
    // Takes out the first match only; an absent tag leaves the list as it was.
    tags.removeOne(tag);
    return tags;
}

}  // namespace lockmere
