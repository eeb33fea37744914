#pragma once

#include "app/ui/dialogs/AppDialog.h"

#include <QPointer>
#include <QStringList>

#include <qcorotask.h>

#include <functional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace lockmere {

class EntrySource;

// The vault's category list ("Kategorien"): names are added at the end and removed at once;
// nothing reaches the vault before "Speichern". Removing a name does not touch the entries
// that carry it.
class CategoryEditorDialog : public AppDialog {
    Q_OBJECT
public:
    CategoryEditorDialog(EntrySource* source, std::function<void()> onSaved, QWidget* parent);
    ~CategoryEditorDialog() override;

    const QStringList& editedCategories() const { return edited_; }
    QLineEdit* input() const { return input_; }

    void addCategory();
    void removeCategory(const QString& name);
    void saveCategories();

private:
    void rebuildList();
    // Hands the list to the vault (a queued change) and closes once it is saved.
    QCoro::Task<void> storeCategories();

    QPointer<EntrySource> source_;
    std::function<void()> onSaved_;
    QStringList edited_;
    QLineEdit* input_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QScrollArea* scroll_;
};

}  // namespace lockmere
