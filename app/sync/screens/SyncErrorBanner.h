#pragma once

#include "app/sync/screens/SyncErrorState.h"

#include <QFrame>

class QLabel;
class QPushButton;

namespace lockmere {

class IconActionButton;

// The persistent box below the status card while a manual sync has failed: the kind's icon
// and title, the message, the kind's detail, for network and time-out failures the wait of
// the automatic retry (drawn once, no countdown), "Jetzt erneut" (not after a failed apply)
// and "Später".
class SyncErrorBanner : public QFrame {
    Q_OBJECT
public:
    explicit SyncErrorBanner(QWidget* parent = nullptr);

    void setFailure(const QString& message, SyncErrorKind kind, int failedAttempts);

    static QString titleOf(SyncErrorKind kind);
    static QString detailOf(SyncErrorKind kind);
    // "Automatischer Retry in ca. <s> s (Versuch <n>)."; none when nothing is retried.
    static std::optional<QString> retryLine(SyncErrorKind kind, int failedAttempts);

signals:
    void retryRequested();
    void dismissRequested();

private:
    QLabel* icon_;
    QLabel* title_;
    IconActionButton* close_;
    QLabel* message_;
    QLabel* detail_;
    QLabel* retry_;
    QPushButton* retryButton_;
    QPushButton* later_;
};

}  // namespace lockmere
