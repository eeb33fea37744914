#pragma once

#include "app/ui/dialogs/AppDialog.h"

#include <QPointer>

#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace lockmere {

class RecoveryCodeView;
class ServiceScope;
class VaultAccess;

// "Recovery-Code" from the settings: shows whether recovery is on and switches it on, replaces
// the code or switches it off, each after the master password was typed again. A new code is
// shown once, with a warning, until the dialog is closed.
class RecoverySettingsDialog : public AppDialog {
    Q_OBJECT
public:
    enum class Action { enable, regenerate, disable };

    RecoverySettingsDialog(VaultAccess* vault, QWidget* parent);
    ~RecoverySettingsDialog() override;

    bool isBusy() const { return busy_; }
    std::optional<QString> errorMessage() const { return error_; }
    std::optional<QString> shownCode() const { return shownCode_; }
    RecoveryCodeView* codeView() const { return codeView_; }
    // The buttons of the current view (nullptr when the view has none of that kind).
    QPushButton* enableButton() const { return enable_; }
    QPushButton* regenerateButton() const { return regenerate_; }
    QPushButton* disableButton() const { return disable_; }
    QPushButton* closeButton() const;
    QLabel* statusLabel() const { return status_; }

    // Asks for the master password, then runs the action; failures stay in the red line.
    QCoro::Task<void> runRecoveryAction(Action action);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void refit();
    QWidget* buildStatusView();
    QLabel* buildCoverageLabel(QWidget* content);
    void addActionButtons(QVBoxLayout* layout, bool active, QWidget* content);
    QWidget* buildCodeView();

    QPointer<VaultAccess> vault_;
    bool busy_ = false;
    std::optional<QString> error_;
    std::optional<QString> shownCode_;
    QScrollArea* scroll_;
    QPushButton* actionClose_;
    QPushButton* bodyClose_ = nullptr;
    QPushButton* enable_ = nullptr;
    QPushButton* regenerate_ = nullptr;
    QPushButton* disable_ = nullptr;
    QLabel* status_ = nullptr;
    RecoveryCodeView* codeView_ = nullptr;
};

// The recovery settings over `parent` for the scope's vault service (the settings tab's row
// "Recovery-Code"); the caller opens it.
RecoverySettingsDialog* createRecoverySettingsDialog(ServiceScope& scope, QWidget* parent);

}  // namespace lockmere
