#pragma once

#include "app/sharing/emergency/EmergencySession.h"

#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;

namespace lockmere {

class EmergencyApiClient;

// The tab "Emergency" of "Passwort vergessen?": explains the recovery through the emergency
// contacts and offers "Recovery starten". The program is locked here and holds no session,
// so the button only says where to start the request (on a second, signed-in device); it
// sends nothing. The tab owns a client for its lifetime and closes it when it goes.
class EmergencyRecoveryScreen : public QWidget {
    Q_OBJECT
public:
    explicit EmergencyRecoveryScreen(EmergencyClientFactory clients = {}, QWidget* parent = nullptr);
    ~EmergencyRecoveryScreen() override;

    const std::optional<QString>& info() const { return info_; }
    QLabel* infoLabel() const { return infoLabel_; }
    QPushButton* startButton() const { return start_; }
    EmergencyApiClient& client() const { return *client_; }

    void _startRecovery();

private:
    std::optional<QString> _recoverySessionToken() const { return std::nullopt; }

    std::shared_ptr<EmergencyApiClient> client_;
    std::optional<QString> info_;
    QLabel* infoLabel_;
    QPushButton* start_;
};

}  // namespace lockmere
