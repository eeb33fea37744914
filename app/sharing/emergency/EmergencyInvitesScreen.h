#pragma once

#include "app/core/model/Json.h"
#include "app/sharing/emergency/EmergencySession.h"
#include "app/ui/navigation/Page.h"

#include <QList>
#include <QString>

#include <qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace lockmere {

class EmergencyApiClient;

// "Emergency Invites": the emergency invitations other users sent to this user, loaded when
// the screen opens. A spinner while loading; a transport failure shows the network error view
// with "Erneut versuchen", a server refusal its text; "Keine offenen Einladungen." when there
// are none. Without a signed-in account the screen says so. An open invitation is accepted or
// declined on its row; each row shows the owner's wait time, which a recovery waits before
// the shares are released.
class EmergencyInvitesScreen : public Page {
    Q_OBJECT
public:
    explicit EmergencyInvitesScreen(EmergencySessionToken token, EmergencyClientFactory clients = {},
                                    QWidget* parent = nullptr);
    ~EmergencyInvitesScreen() override;

    bool isLoading() const { return loading_; }
    const std::optional<QString>& error() const { return error_; }
    bool isNetworkError() const { return networkError_; }
    const QList<Json>& invites() const { return invites_; }
    QWidget* currentView() const;

    QCoro::Task<void> _loadInvites();
    // Accepts or declines the invitation `id`, says so and loads the list again; a failure
    // shows its text in a snackbar.
    QCoro::Task<void> _answerInvite(QString id, bool accept);

    // The two lines of an invitation row.
    static QString inviteTitle(const Json& invite);
    static QString inviteSubtitle(const Json& invite);

private:
    void rebuild();

    EmergencySessionToken token_;
    EmergencyClientFactory clients_;
    std::shared_ptr<EmergencyApiClient> client_;  // made on first use

    bool loading_ = true;
    std::optional<QString> error_;
    bool networkError_ = false;
    QList<Json> invites_;

    QStackedWidget* stack_;
    QWidget* spinner_;
    QWidget* networkView_;
    QLabel* networkText_;
    QWidget* errorView_;
    QLabel* errorText_;
    QWidget* emptyView_;
    QWidget* listView_;
    QVBoxLayout* listLayout_;
};

}  // namespace lockmere
