#pragma once

#include "app/platform/time/Timers.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace lockmere {

class Chip;
class CategoryChip;

// The vault list's search field, category chips and tag filter. The bar keeps only what is its
// own display (the field's text, whether the tag panel is open, the pending debounce); the
// query, the chosen category and the selected tags belong to the tab, which gets every change
// through the signals and hands the chosen category and the selected tags back with setInputs.
class VaultSearchBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 300;

    struct Inputs {
        QStringList categories;                 // the current vault's, in stored order
        std::optional<QString> chosenCategory;  // "__favorites__" for the favourites
        QStringList tags;                       // every tag of the current vault, sorted
        QStringList selectedTags;               // in selection order
        bool operator==(const Inputs&) const = default;
    };

    explicit VaultSearchBar(QWidget* parent = nullptr, Timers& timers = Timers::system());
    ~VaultSearchBar() override;

    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return inputs_; }

    // Restarts the 300 ms wait after which the text is reported, exactly as typed.
    void debounceSearchText(const QString& text);
    // Empties the field and reports "" at once; a pending report is dropped.
    void clearSearchField();
    // Adds the tag to the selection or takes it out, and reports the new selection.
    void toggleTagFilter(const QString& tag);
    void toggleTagPanel();

    bool isTagPanelOpen() const { return panelOpen_; }
    bool isDebouncePending() const;

    // Parts, for the tab and for tests.
    QList<CategoryChip*> categoryChips() const;
    QList<Chip*> selectedTagChips() const;  // the selected tags, then "Alle Tags entfernen"
    QList<Chip*> tagPanelChips() const;

signals:
    void queryChanged(const QString& query);
    void categoryChanged(const std::optional<QString>& category);
    void tagsChanged(const QStringList& tags);

protected:
    void changeEvent(QEvent* event) override;

private:
    QLineEdit* buildSearchField();
    QScrollArea* buildCategoryRow();
    QFrame* buildTagPanel();
    void rebuildSelectedRow();
    void rebuildCategoryRow();
    void rebuildPanel();
    void updateVisibility();
    void updateTagButton();

    Inputs inputs_;
    bool panelOpen_ = false;

    QLineEdit* field_;
    QAction* tagAction_;
    QAction* clearAction_;
    std::unique_ptr<Timer> debounce_;
    QWidget* selectedRow_;
    QScrollArea* categoryScroll_;
    QWidget* categoryContent_ = nullptr;
    QFrame* panel_;
    QLabel* panelTitle_;
    QPushButton* resetButton_;
    QWidget* panelChips_;
};

}  // namespace lockmere
