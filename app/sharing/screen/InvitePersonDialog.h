#pragma once

#include "app/sharing/SharingController.h"
#include "app/ui/dialogs/AppDialog.h"

#include <optional>

class QLineEdit;

namespace lockmere {

// "Person einladen": the recipient's e-mail, and the sender's when none is proposed. Closes with
// both trimmed; an empty recipient or one without "@" keeps it open with a message.
class InvitePersonDialog : public AppDialog {
    Q_OBJECT
public:
    InvitePersonDialog(QWidget* parent, const QString& proposedSender);
    ~InvitePersonDialog() override;

    const std::optional<InvitationRecipient>& result() const { return result_; }

    QLineEdit* recipientField() const { return recipient_; }
    QLineEdit* senderField() const { return sender_; }
    void submit();

    void done(int result) override;

private:
    QLineEdit* recipient_;
    QLineEdit* sender_;
    std::optional<InvitationRecipient> result_;
};

}  // namespace lockmere
