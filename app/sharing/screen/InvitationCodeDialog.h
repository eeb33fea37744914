#pragma once

#include "app/ui/dialogs/AppDialog.h"

class QLabel;

namespace lockmere {

// "Einladungscode": hands a new invitation code over as text, as the QR code of its invitation
// link, by copying (cleared after 60 s) and by sharing. The code leaves the dialog's labels when
// it closes.
class InvitationCodeDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int clipboardClearSeconds = 60;

    InvitationCodeDialog(QWidget* parent, const QString& code, const QString& email);
    ~InvitationCodeDialog() override;

    // "Lockmere Einladung: <code>\n\nOder scanne den Link: <link>"
    static QString shareText(const QString& code);
    // The e-mail the share action opens (there is no share sheet on this desktop).
    static QUrl shareMailLink(const QString& email, const QString& code);

    QLabel* qrLabel() const { return qr_; }
    QLabel* codeLabel() const { return code_; }
    void copyCode();
    void shareCode();

    void done(int result) override;

private:
    QCoro::Task<void> copy(QString text, QString confirmation);

    QString codeText_;
    QString email_;
    QLabel* qr_;
    QLabel* code_;
};

}  // namespace lockmere
