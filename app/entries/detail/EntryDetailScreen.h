#pragma once

#include "app/core/model/VaultEntry.h"
#include "app/entries/detail/EntryDetailContent.h"
#include "app/platform/time/Timers.h"
#include "app/ui/navigation/Page.h"

#include <QPointer>

#include <qcorotask.h>

#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace lockmere {

class CopyableFieldRow;
class CustomFieldDetailRow;
class EntryOtpCodeView;
class EntrySource;
class IconActionButton;
class PasswordDisplayRow;

// One entry of the current vault, read-only (route "/entry/detail", argument the entry id):
// every value with a copy button, the running one-time code, custom fields, dates and id;
// favourite toggle, the way to the editor and deletion with a typed confirmation and a 5 s
// undo. It follows the source: an entry that changed (id, modifiedAt, favourite) or vanished
// rebuilds the screen.
class EntryDetailScreen : public Page {
    Q_OBJECT
public:
    EntryDetailScreen(EntrySource* source, QString entryId, QWidget* parent = nullptr,
                      Timers& timers = Timers::system());
    ~EntryDetailScreen() override;

    const QString& entryId() const { return entryId_; }
    const std::optional<VaultEntry>& shownEntry() const { return shown_; }
    const QList<DetailSection>& shownSections() const { return sections_; }
    const QString& currentCode() const { return currentCode_; }
    const std::optional<QString>& copiedLabel() const { return copiedLabel_; }
    bool isOtpTicking() const;

    // Copies with timed clearing; true when the value reached the clipboard.
    QCoro::Task<bool> copyFieldValue(QString value, QString label);
    QCoro::Task<void> openCustomFieldLink(CustomField field);
    QCoro::Task<void> toggleFavorite();
    QCoro::Task<void> deleteEntryWithUndo();
    void refreshEntryOtpCode();

    static constexpr int kCopiedMs = 1200;
    static constexpr int kUndoMs = 5000;

private:
    void onSourceChanged();
    void rebuild();
    QWidget* buildBody(const VaultEntry& entry);
    // The sections of the body; each builds its widgets into `content`.
    QWidget* buildHeaderSection(const VaultEntry& entry, QWidget* content);
    QWidget* buildTagsSection(const VaultEntry& entry, QWidget* content);
    void addCopyRow(QVBoxLayout* layout, const QString& label, const QString& value, char16_t icon);
    QWidget* buildPasswordSection(const VaultEntry& entry, QWidget* content);
    void addOtpSection(QVBoxLayout* layout, const VaultEntry& entry, QWidget* content);
    void addNotesSection(QVBoxLayout* layout, const VaultEntry& entry, QWidget* content);
    void addCustomFieldsSection(QVBoxLayout* layout, const VaultEntry& entry, QWidget* content);
    QWidget* buildFooterSection(const VaultEntry& entry, QWidget* content);
    void applyCopiedLabel();
    void showDeleteMenu();
    bool isStillShown() const;

    QPointer<EntrySource> source_;
    QString entryId_;
    std::optional<VaultEntry> shown_;
    QList<DetailSection> sections_;

    Timers& timers_;                      // the password row and the code view tick on them too
    std::unique_ptr<Timer> otpTicker_;    // only for an entry with a TOTP configuration
    std::unique_ptr<Timer> copiedTimer_;  // takes the copied mark off again
    QString currentCode_;
    std::optional<QString> copiedLabel_;

    IconActionButton* favorite_;
    IconActionButton* edit_;
    IconActionButton* menu_;
    QScrollArea* scroll_;
    QList<CopyableFieldRow*> copyRows_;
    QList<CustomFieldDetailRow*> customRows_;
    EntryOtpCodeView* otpView_ = nullptr;
    PasswordDisplayRow* passwordRow_ = nullptr;
};

}  // namespace lockmere
