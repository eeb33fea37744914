#pragma once

#include "app/platform/time/Timers.h"
#include "app/sharing/SharingController.h"
#include "app/ui/navigation/Page.h"

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace lockmere {

class SharingCloud;
class SharingVault;

// "Vault-Sharing": the invitations sent to the user, the sharing state of the current vault and,
// for its owner, the members and pending invitations, with every sharing action. With another
// provider than the own cloud it shows only the hint. Opened with an invitation code (from a
// link), it opens the accept dialog for the matching invitation once.
class VaultSharingScreen : public Page {
    Q_OBJECT
public:
    // The controller's time limits run on `timers`, which must outlive its calls.
    VaultSharingScreen(SharingVault& vault, std::shared_ptr<SharingCloud> cloud,
                       std::optional<QString> invitationCode = std::nullopt, QWidget* parent = nullptr,
                       Timers& timers = Timers::system());
    ~VaultSharingScreen() override;

    SharingController& controller() const { return *controller_; }

    // The flows behind the controls.
    QCoro::Task<void> confirmConvert();
    QCoro::Task<void> invitePerson();
    void showAcceptDialog(nlohmann::ordered_json invitation, std::optional<QString> code);
    QCoro::Task<void> rejectInvitation(nlohmann::ordered_json invitation);
    QCoro::Task<void> removeMember(nlohmann::ordered_json member);
    QCoro::Task<void> revokeInvitation(nlohmann::ordered_json invitation);
    QCoro::Task<void> acceptInvitation(nlohmann::ordered_json invitation, QString code, QString password);

    // Dialog hooks, so that tests and screenshots can look at the dialogs.
    void setDialogObserver(std::function<void(QDialog*)> observer) { dialogObserver_ = std::move(observer); }

private:
    void rebuild();
    void clearContent();
    QWidget* buildErrorView(const QString& text);
    // The rows of the loaded screen, top to bottom.
    void buildContent();
    void addIncomingInvitations();
    QWidget* incomingInvitationRow(const nlohmann::ordered_json& invitation);
    void addCurrentVaultSection();
    void addMemberRows();
    void addPendingInvitationRows();
    void showMessage(const SharingMessage& message);
    QCoro::Task<int> open(QDialog* dialog);
    bool isStillShown() const;

    SharingController* controller_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
    std::function<void(QDialog*)> dialogObserver_;
};

}  // namespace lockmere
