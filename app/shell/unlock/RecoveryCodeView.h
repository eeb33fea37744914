#pragma once

#include <QStringList>
#include <QWidget>

#include <qcorotask.h>

#include <functional>

class QPushButton;

namespace lockmere {

// The recovery code as a numbered grid of its words (3 columns, "1." to "24.", words in a
// monospace font, cut with an ellipsis when too wide) in an accent-tinted box, with a
// "Kopieren" button below that copies the code for 60 s.
class RecoveryCodeView : public QWidget {
    Q_OBJECT
public:
    RecoveryCodeView(QString code, std::function<void()> onCopied = {}, QWidget* parent = nullptr);

    // The code trimmed and split at runs of white space.
    static QStringList wordsOf(const QString& code);

    const QStringList& words() const { return words_; }
    QPushButton* copyButton() const { return copy_; }

    // Copies the code exactly as given (cleared after 60 s if still there), then `onCopied`.
    // A failure shows the red snackbar "Kopieren fehlgeschlagen — Recovery-Code bitte manuell
    // notieren!" for 6 s while the view is shown.
    QCoro::Task<void> copyRecoveryCode();

    static constexpr int kClearSeconds = 60;

private:
    QString code_;
    QStringList words_;
    std::function<void()> onCopied_;
    QPushButton* copy_;
};

}  // namespace lockmere
