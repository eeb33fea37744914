#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <random>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lockmere {

// Asks for three words of a recovery code at randomly drawn positions (ascending) to make sure
// the code was written down. Words are compared trimmed and lower-cased; the first mismatch is
// named "Wort <n> stimmt nicht." by its position in the code, counted from 1.
class RecoveryCodeConfirmation : public QWidget {
    Q_OBJECT
public:
    RecoveryCodeConfirmation(QString code, std::function<void()> onConfirmed, std::function<void()> onBack,
                             QWidget* parent = nullptr);
    ~RecoveryCodeConfirmation() override;

    // The environment's seed of the generator that draws the positions of the next views
    // (tests; none: a random seed).
    struct Seed {
        std::optional<unsigned> value;
    };

    const QList<int>& askedPositions() const { return asked_; }  // 0-based, ascending
    const QList<QLineEdit*>& fields() const { return fields_; }
    std::optional<QString> errorMessage() const;
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* backButton() const { return back_; }

    void confirmRecoveryWords();

private:
    QString code_;
    std::function<void()> onConfirmed_;
    std::function<void()> onBack_;
    QList<int> asked_;
    QList<QLineEdit*> fields_;
    QLabel* error_;
    QPushButton* confirm_;
    QPushButton* back_;
};

}  // namespace lockmere
