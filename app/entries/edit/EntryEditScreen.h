#pragma once

#include "app/core/model/CustomField.h"
#include "app/core/model/TotpConfig.h"
#include "app/entries/edit/EntryFormValues.h"
#include "app/ui/navigation/Page.h"

#include <QPointer>
#include <QStringList>

#include <qcorotask.h>

#include <optional>

class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace lockmere {

class CategoryChip;
class CustomFieldsEditor;
class EntrySource;
class IconActionButton;
class PasswordStrengthMeter;
class ProgressCircle;
class TagsEditor;

// The form that creates an entry (route "/entry/new") or edits one (route "/entry/edit",
// argument the entry id) in the current vault. Inputs are checked when "Speichern" is
// pressed; the screen waits for the save and closes. Leaving a changed form asks first.
class EntryEditScreen : public Page {
    Q_OBJECT
public:
    EntryEditScreen(EntrySource* source, std::optional<QString> entryId, QWidget* parent = nullptr);
    ~EntryEditScreen() override;

    bool isNewEntry() const { return isNew_; }
    bool isLoading() const { return loading_; }
    bool isSaving() const { return saving_; }
    bool isChanged() const { return changed_; }
    bool isFavorite() const { return favorite_; }
    bool isPasswordHidden() const { return passwordHidden_; }
    bool isTotpSectionOpen() const { return totpOpen_; }
    const std::optional<QString>& selectedCategory() const { return category_; }
    const std::optional<QString>& iconUrl() const { return iconUrl_; }
    const QList<CustomField>& customFields() const { return customFields_; }
    const QStringList& tags() const { return tags_; }
    EntryFormValues formValues() const;

    // The message under an input (empty when it passed): title, email, website, totp.
    QString errorText(const QWidget* input) const;

    void loadEntryIntoForm();
    void markDirty();
    void toggleFavorite();
    void generatePasswordIntoForm();
    void openTotpSection();
    void removeTotp();
    void selectCategory(const QString& name);
    QCoro::Task<void> chooseIcon();
    QCoro::Task<void> submitEntryForm();
    // Closes the screen, after asking when the form holds unsaved changes.
    QCoro::Task<void> requestLeave();
    QCoro::Task<bool> confirmDiscardChanges();

private:
    // The sections of the form, top to bottom; each builds its widgets into `content`.
    void buildAppBarActions();
    QLayout* buildHeadSection(QWidget* content);
    QLayout* buildCategorySection(QWidget* content);
    QWidget* buildTagsSection();
    QLayout* buildCredentialsSection(QWidget* content);
    void buildPasswordInput(QWidget* box);
    QLayout* buildTotpSection(QWidget* content);
    QLayout* buildNotesSection(QWidget* content);
    QWidget* buildCustomFieldsSection();
    QLineEdit* newInput(QWidget* parent, const QString& name, const QString& hint, char16_t icon);
    void addErrorLabel(QWidget* input, QVBoxLayout* column);

    QCoro::Task<void> saveEntryFromForm();
    bool validate();
    void setError(QWidget* input, const std::optional<QString>& message);
    void updatePasswordBlock();
    void updateTotpSection();
    void updateSaveButton();
    void updateFavoriteButton();
    void rebuildCategoryChips();
    void closeScreen();
    bool isStillShown() const;

    QPointer<EntrySource> source_;
    std::optional<QString> entryId_;
    // The id of an entry whose add failed after it reached the vault's memory: a retried save
    // goes on with that entry instead of adding a second one.
    std::optional<QString> pendingAddId_;
    bool isNew_ = true;
    bool loading_ = false;
    bool saving_ = false;
    bool changed_ = false;
    bool favorite_ = false;
    bool passwordHidden_ = true;
    bool totpOpen_ = false;
    std::optional<QString> category_;
    std::optional<QString> iconUrl_;
    std::optional<TotpConfig> loadedTotp_;
    QList<CustomField> customFields_;
    QStringList tags_;

    QLineEdit* title_;
    QLineEdit* username_;
    QLineEdit* password_;
    QLineEdit* email_;
    QLineEdit* website_;
    QPlainTextEdit* notes_;
    QLineEdit* totp_;
    QHash<const QWidget*, QLabel*> errors_;

    IconActionButton* favoriteButton_;
    QPushButton* save_;
    ProgressCircle* saveProgress_;
    QPushButton* iconButton_;
    QWidget* categoryArea_;
    QList<CategoryChip*> categoryChips_;
    TagsEditor* tagsEditor_;
    QAction* revealAction_;
    PasswordStrengthMeter* meter_;
    QPushButton* totpAdd_;
    QWidget* totpBox_;
    IconActionButton* totpRemove_;
    CustomFieldsEditor* fieldsEditor_;
};

}  // namespace lockmere
