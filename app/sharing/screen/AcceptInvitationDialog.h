#pragma once

#include "app/ui/dialogs/AppDialog.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class QLineEdit;

namespace lockmere {

// "Einladung annehmen": the invitation's vault and sender, the code (typed, given by a link or
// scanned) and the master password. "Annehmen" closes the dialog and hands both to the accept
// action; the fields are emptied when the dialog closes.
class AcceptInvitationDialog : public AppDialog {
    Q_OBJECT
public:
    using AcceptAction = std::function<void(nlohmann::ordered_json invitation, QString code, QString password)>;
    // Reads a QR code; the text read, or none.
    using Scanner = std::function<QCoro::Task<std::optional<QString>>(QWidget* context)>;

    AcceptInvitationDialog(QWidget* parent, nlohmann::ordered_json invitation, std::optional<QString> code,
                           AcceptAction accept);
    ~AcceptInvitationDialog() override;

    QLineEdit* codeField() const { return code_; }
    QLineEdit* passwordField() const { return password_; }
    void setScanner(Scanner scanner) { scanner_ = std::move(scanner); }

    void submit();
    QCoro::Task<void> scanCode();

    void done(int result) override;

private:
    nlohmann::ordered_json invitation_;
    AcceptAction accept_;
    Scanner scanner_;
    QLineEdit* code_;
    QLineEdit* password_;
};

}  // namespace lockmere
