#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace lockmere {

class Chip;

// The entry editor's tags: the tags as removable chips, an input that adds a tag on Enter or
// with its plus button, suggestions from the vault's other tags under the input, and a hint
// while there is nothing. The owner receives every new list and hands it back with setTags.
class TagsEditor : public QWidget {
    Q_OBJECT
public:
    using ChangeCallback = std::function<void(const QStringList&)>;

    TagsEditor(QStringList tags, QStringList suggestionSource, ChangeCallback onChange, QWidget* parent = nullptr);
    ~TagsEditor() override;

    void setTags(QStringList tags);
    void setSuggestionSource(QStringList source);
    const QStringList& tags() const { return tags_; }

    QStringList tagSuggestions() const;
    void addTag(const QString& text);
    void removeTag(const QString& tag);

    QLineEdit* input() const { return input_; }
    QAction* addAction() const { return add_; }
    QList<Chip*> chips() const { return chips_; }
    bool suggestionsShown() const;
    QStringList shownSuggestions() const;
    QLabel* hint() const { return hint_; }

private:
    void rebuildChips();
    void rebuildSuggestions();
    void updateHint();

    QStringList tags_;
    QStringList source_;
    ChangeCallback onChange_;
    bool showSuggestions_ = false;

    QWidget* chipArea_;
    QList<Chip*> chips_;
    QLineEdit* input_;
    QAction* add_;
    QWidget* suggestionBox_;
    QVBoxLayout* suggestionList_;
    QLabel* hint_;
};

}  // namespace lockmere
