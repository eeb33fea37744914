#pragma once

#include <QString>

#include <optional>

namespace lockmere {

// Client of the own cloud's backend API. It counts as signed in only while it is connected and
// holds an access token.
class TandrelCloudClient {
public:
    bool isConnected() const { return connected_; }
    const std::optional<QString>& accessToken() const { return accessToken_; }
    bool isSignedIn() const { return connected_ && accessToken_.has_value(); }

private:
    bool connected_ = false;
    std::optional<QString> accessToken_;
};

}  // namespace lockmere
