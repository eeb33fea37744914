#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace lockmere {

// The tag editor's list rules.

// Vault tags not yet on the entry (exact comparison), in the source's order; when the input,
// lower-cased and trimmed, is not empty, only those whose lower-cased text contains it.
QStringList tagSuggestions(const QString& input, const QStringList& source, const QStringList& entryTags);

// The tag list with the trimmed text appended, or none when the text is empty or the entry
// already carries exactly that tag (another letter case is another tag).
std::optional<QStringList> tagsWithAdded(const QStringList& tags, const QString& text);

// The tag list without the first occurrence of `tag`.
QStringList tagsWithout(QStringList tags, const QString& tag);

// The same rule for the category dialog's list: the trimmed name appended, or none when it is
// empty or already listed (case-sensitive).
inline std::optional<QStringList> categoriesWithAdded(const QStringList& categories, const QString& name) {
    return tagsWithAdded(categories, name);
}

}  // namespace lockmere
