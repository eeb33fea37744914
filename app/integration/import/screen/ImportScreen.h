#pragma once

#include "app/core/vault/ports/VaultPort.h"
#include "app/integration/import/ImportFormat.h"
#include "app/ui/navigation/Page.h"

#include <QList>
#include <QPointer>

#include <qcorotask.h>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QLayout;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace lockmere {

class ElidedLabel;
class ImportPipeline;
class ImportSourceTile;
class ProgressCircle;
class IntegrationVault;

// The route "/import": choose the source, choose a file and import it into the current vault
// (named at the top), with progress, the failure text and the count of the last import.
class ImportScreen : public Page {
    Q_OBJECT
public:
    // Asks for one file to import for the source; none when cancelled. Throws when the dialog
    // cannot be shown.
    using FilePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, ImportFormat format)>;

    explicit ImportScreen(IntegrationVault& vault, QWidget* parent = nullptr);
    ~ImportScreen() override;

    // Replaces the open-file dialog (tests).
    void setFilePicker(FilePicker picker) { picker_ = std::move(picker); }
    // The platform's open-file dialog with the source's extensions.
    static QCoro::Task<std::optional<QString>> openFileDialog(QWidget* parent, ImportFormat format);
    // The name filter of that dialog, e.g. "Lockmere (*.vault *.lockmere)".
    static QString fileDialogFilter(ImportFormat format);

    ImportPipeline& pipeline() const { return *pipeline_; }

    QCoro::Task<void> _pickImportFile();
    void startImport();

    ImportSourceTile* sourceTile(ImportFormat format) const;
    QString importButtonText() const;
    QString messageText() const;
    QString successText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void addSourceTiles(QVBoxLayout* layout, QWidget* content);
    QFrame* buildFileCard(QWidget* content);
    QWidget* buildFileRow(QWidget* card);
    QLayout* buildImportButtons(QWidget* card);
    void rebuild();
    void applyColors();
    void showTarget();
    // Scrolls `part` into view once the layout has placed it.
    void revealLater(QWidget* part);

    VaultRef<IntegrationVault> vault_;
    ImportPipeline* pipeline_;
    FilePicker picker_;

    QProgressBar* progress_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* target_ = nullptr;
    QList<ImportSourceTile*> tiles_;
    QWidget* fileCard_ = nullptr;
    QWidget* fileRow_ = nullptr;
    QLabel* fileIcon_ = nullptr;
    ElidedLabel* fileName_ = nullptr;
    QPushButton* clearFile_ = nullptr;
    QPushButton* pick_ = nullptr;
    QPushButton* import_ = nullptr;
    QLabel* importIcon_ = nullptr;
    ProgressCircle* importSpinner_ = nullptr;
    QLabel* importLabel_ = nullptr;
    QWidget* hint_ = nullptr;
    QLabel* hintIcon_ = nullptr;
    QLabel* hintText_ = nullptr;
    QWidget* messageCard_ = nullptr;
    QLabel* messageIcon_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QWidget* successCard_ = nullptr;
    QLabel* successIcon_ = nullptr;
    QLabel* successLabel_ = nullptr;
};

}  // namespace lockmere
