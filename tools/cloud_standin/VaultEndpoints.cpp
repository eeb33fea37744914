// Each account's vault files ("/vault" is the vault "default"), their list and the registry.

#include "tools/cloud_standin/Endpoints.h"

namespace lockmere::standin {

namespace {

using Handler = CloudStandIn::Handler;

// Routes without an "{id}" segment carry no "id" parameter and fall back to "default", so a PUT to
// "/api/vault" and a GET of "/api/vaults/default" work on the same entry.
QString vaultIdOf(const Request& request) {
    return request.params.contains(QStringLiteral("id")) ? request.param(QStringLiteral("id"))
                                                         : QStringLiteral("default");
}

// Runs `handler` for a signed-in user; 401 otherwise.
Handler signedIn(State state, std::function<Response(const Request&, const QString& userId)> handler) {
    // The lambda keeps its own copies of `state` and `handler`, because the server calls it after
    // this function has returned. The user is looked up anew on each request.
    return [state, handler](const Request& request) {
        const std::optional<QString> user = state->userOf(request);
        if (!user)
            return reply::error(401, "token_expired");
        return handler(request, *user);
    };
}

}  // namespace

void installVaultEndpoints(CloudStandIn& server, State state) {
    const Handler meta = signedIn(state, [state](const Request& request, const QString& user) {
        // value() gives an empty map for a user without vaults, so the lookup ends in 404 and
        // `vaults` stays unchanged; operator[] would add an entry for a mere reader.
        const QMap<QString, BackendState::StoredVault> files = state->vaults.value(user);
        const auto stored = files.find(vaultIdOf(request));
        if (stored == files.end())
            return Response::empty(404);
        return reply::ok(metaOfVaultText(stored->data));
    });
    const Handler download = signedIn(state, [state](const Request& request, const QString& user) {
        const QMap<QString, BackendState::StoredVault> files = state->vaults.value(user);
        const auto stored = files.find(vaultIdOf(request));
        if (stored == files.end())
            return Response::empty(404);
        return Response{200, stored->data.toUtf8(), "application/json", 0, false};
    });
    const Handler upload = signedIn(state, [state](const Request& request, const QString& user) {
        const auto body = reply::body(request);
        // A body that does not parse and a body without a "data" text both end as nullopt, so one
        // check covers both. Once it has passed, `body` is known to be set and `*body` may be used
        // below.
        const auto data = body ? reply::text(*body, "data") : std::nullopt;
        if (!data)
            return reply::error(400, "invalid_request");
        // An upload replaces the whole entry, so one without "vaultName" also resets an earlier
        // name to "Standard".
        const QString name = reply::text(*body, "vaultName").value_or(QStringLiteral("Standard"));
        state->vaults[user].insert(vaultIdOf(request), BackendState::StoredVault{*data, name});
        return reply::ok({{"ok", true}});
    });
    // Not in the documented endpoints: the program deletes a copy that must not stay in the
    // account's own storage (a vault shared with the account).
    const Handler remove = signedIn(state, [state](const Request& request, const QString& user) {
        // remove() returns the number of entries taken out; 0 becomes 404, so a second DELETE of
        // the same id fails.
        if (!state->vaults[user].remove(vaultIdOf(request)))
            return Response::empty(404);
        return reply::ok({{"ok", true}});
    });
    server.on("DELETE", "/api/vault", remove);
    server.onPattern("DELETE", "/api/vaults/{id}", remove);
    server.on("GET", "/api/vault/meta", meta);
    server.on("GET", "/api/vault", download);
    server.on("PUT", "/api/vault", upload);
    server.onPattern("GET", "/api/vaults/{id}/meta", meta);
    server.onPattern("GET", "/api/vaults/{id}", download);
    server.onPattern("PUT", "/api/vaults/{id}", upload);

    server.on("GET", "/api/vaults", signedIn(state, [state](const Request&, const QString& user) {
                  nlohmann::ordered_json list = nlohmann::ordered_json::array();
                  const QMap<QString, BackendState::StoredVault> stored = state->vaults.value(user);
                  // The map yields its entries sorted by vault id. A user without vaults gets an
                  // empty array, not a 404.
                  for (auto it = stored.begin(); it != stored.end(); ++it)
                      list.push_back({{"id", it.key().toStdString()}, {"vaultName", it->vaultName.toStdString()}});
                  return reply::ok({{"vaults", list}});
              }));
    server.on("GET", "/api/registry", signedIn(state, [state](const Request&, const QString& user) {
                  // Asking contains() first keeps a registry that was never stored (404) apart
                  // from one stored as an empty text.
                  if (!state->registries.contains(user))
                      return Response::empty(404);
                  return reply::ok({{"data", state->registries.value(user).toStdString()}});
              }));
    server.on("PUT", "/api/registry", signedIn(state, [state](const Request& request, const QString& user) {
                  const auto body = reply::body(request);
                  const auto data = body ? reply::text(*body, "data") : std::nullopt;
                  if (!data)
                      return reply::error(400, "invalid_request");
                  state->registries.insert(user, *data);
                  return reply::ok({{"ok", true}});
              }));
}

}  // namespace lockmere::standin
