// Shared and company vaults: sharing and invitations, members, the list of shared vaults and
// each shared vault's file.

#include "tools/cloud_standin/Endpoints.h"

#include <QDateTime>

namespace lockmere::standin {

namespace {

using Json = nlohmann::ordered_json;
using Handler = CloudStandIn::Handler;

// Wraps a handler so that it runs only when the request resolves to a user, whose id it then
// receives. Any other request is answered with 401 before its body or path is looked at, so the
// wrapped handlers need no check of their own.
Handler signedIn(State state, std::function<Response(const Request&, const QString& userId)> handler) {
    return [state, handler](const Request& request) {
        const std::optional<QString> user = state->userOf(request);
        if (!user)
            return reply::error(401, "token_expired");
        return handler(request, *user);
    };
}

// The JSON library expects its strings in UTF-8, which is what toStdString gives whatever the
// locale.
std::string utf8(const QString& text) { return text.toStdString(); }

// Picks the key members out of a request body and drops the rest. Values are copied as they are,
// without a check of their type, and absent ones are left out: a body with only "email" and "kdf"
// gives an object with only "kdf", and one with none of the four gives an empty object rather than
// an error.
Json wrappedKeyOf(const Json& body) {
    Json key = Json::object();
    for (const char* name : {"wrappedVaultKey", "wrappingIv", "wrappingTag", "kdf"}) {
        const auto it = body.find(name);
        if (it != body.end())
            key[name] = *it;
    }
    return key;
}

// Finds a shared vault by its owner's own vault id. The container is keyed by share key, so this
// is a search through the entries, and both owner and id must match because different users may
// use the same vault id. The pointer leads to the stored entry, so changes made through it last;
// it is null when the user has not shared that vault.
BackendState::SharedVault* ownedShare(BackendState& state, const QString& userId, const QString& vaultId) {
    for (BackendState::SharedVault& vault : state.sharedVaults) {
        if (vault.ownerUserId == userId && vault.ownerVaultId == vaultId)
            return &vault;
    }
    return nullptr;
}

// The shared vault of the path for one of its members; 404 or 403 otherwise.
std::optional<Response> refuseNonMember(const BackendState& state, const QString& shareKey, const QString& userId) {
    const auto vault = state.sharedVaults.find(shareKey);
    if (vault == state.sharedVaults.end())
        return Response::empty(404);
    if (!vault->members.contains(userId))
        return reply::error(403, "forbidden");
    // No response means that the caller may go on. Handlers that index sharedVaults by key rely on
    // this having run first, as indexing an unknown key would insert an empty vault.
    return std::nullopt;
}

}  // namespace

// Sharing runs in steps across these handlers: the owner's share request creates the shared vault
// if needed and adds an invitation, the invited user finds it in the pending list, and accepting
// turns it into a membership while rejecting drops it. Owners manage a share through their own
// vault id, found by ownedShare; members reach the file through the share key, guarded by
// refuseNonMember.
void installSharedVaultEndpoints(CloudStandIn& server, State state) {
    server.on("POST", "/api/vaults/firm", signedIn(state, [state](const Request& request, const QString& user) {
                  const auto body = reply::body(request);
                  const auto name = body ? reply::text(*body, "name") : std::nullopt;
                  if (!name)
                      return reply::error(400, "invalid_request");
                  // A company vault starts with its creator as the only member and without a file,
                  // so reading its file or meta gives 404 until the first PUT.
                  BackendState::SharedVault vault;
                  vault.shareKey = BackendState::newToken(12);
                  vault.vaultName = *name;
                  vault.isFirmVault = true;
                  vault.ownerUserId = user;
                  const BackendState::Account* owner = state->accountById(user);
                  vault.members.insert(user, BackendState::Member{owner ? owner->email : QString(), "owner", true,
                                                                  false, wrappedKeyOf(*body)});
                  state->sharedVaults.insert(vault.shareKey, vault);
                  return reply::ok({{"shareKey", utf8(vault.shareKey)}, {"vaultName", utf8(vault.vaultName)}}, 201);
              }));

    // Can be called repeatedly for the same vault: the first call creates the shared vault, later
    // ones only add invitations. Inviting two people to one vault thus gives two invitation ids
    // but the same share key.
    server.onPattern(
        "POST", "/api/vaults/{id}/share", signedIn(state, [state](const Request& request, const QString& user) {
            const auto body = reply::body(request);
            const auto email = body ? reply::text(*body, "email") : std::nullopt;
            const auto codeHash = body ? reply::text(*body, "codeHash") : std::nullopt;
            if (!email || !codeHash)
                return reply::error(400, "invalid_request");
            const QString vaultId = request.param(QStringLiteral("id"));
            BackendState::SharedVault* vault = ownedShare(*state, user, vaultId);
            if (!vault) {
                BackendState::SharedVault created;
                created.shareKey = BackendState::newToken(12);
                // The name is taken from the first share request only; a vaultName sent with a
                // later invitation changes nothing.
                created.vaultName = reply::text(*body, "vaultName").value_or(QStringLiteral("Standard"));
                created.ownerUserId = user;
                created.ownerVaultId = vaultId;
                const BackendState::Account* owner = state->accountById(user);
                // The owner is entered as a member too, because the file handlers and the list of
                // shared vaults look only at the members.
                created.members.insert(
                    user, BackendState::Member{owner ? owner->email : QString(), "owner", true, false, Json::object()});
                // The user's files are held in a local so that the iterator found below stays
                // valid; searching a temporary would leave it dangling. A user without files gets
                // an empty map here, and the shared vault then starts without data. Otherwise it
                // starts with the text stored at this moment, and later PUTs to the share change
                // only the shared copy.
                const QMap<QString, BackendState::StoredVault> files = state->vaults.value(user);
                if (const auto stored = files.find(vaultId); stored != files.end())
                    created.data = stored->data;
                // Points at the entry inside the container, not at the local `created`, so that
                // the invitation appended below ends up in the stored vault.
                vault = &*state->sharedVaults.insert(created.shareKey, created);
            }
            BackendState::Invitation invitation;
            invitation.id = BackendState::newToken(8);
            invitation.email = *email;
            // The role is stored as given, without a check against a list. The PUT handler singles
            // out "viewer"; other roles may write.
            invitation.role = reply::text(*body, "role").value_or(QStringLiteral("editor"));
            invitation.codeHash = *codeHash;
            invitation.wrappedKey = wrappedKeyOf(*body);
            // Seven days from now: 7 * 24 * 3600 * 1000 = 604,800,000 ms. The members list shows
            // this moment to the owner as an ISO date.
            invitation.expiresAtMs = QDateTime::currentMSecsSinceEpoch() + 7LL * 24 * 3600 * 1000;
            vault->invitations.append(invitation);
            return reply::ok({{"invitationId", utf8(invitation.id)}, {"shareKey", utf8(vault->shareKey)}}, 201);
        }));

    // Invitations are matched by e-mail address, since they carry no user id, and without regard
    // to case: one sent to "Ann@x" reaches the account "ann@x". A user without an account record
    // gets an empty list, not an error.
    server.on("GET", "/api/invitations/pending", signedIn(state, [state](const Request&, const QString& user) {
                  const BackendState::Account* account = state->accountById(user);
                  Json list = Json::array();
                  for (const BackendState::SharedVault& vault : state->sharedVaults) {
                      for (const BackendState::Invitation& invitation : vault.invitations) {
                          if (!account || invitation.email.compare(account->email, Qt::CaseInsensitive) != 0)
                              continue;
                          const BackendState::Account* owner = state->accountById(vault.ownerUserId);
                          Json element = {{"invitationId", utf8(invitation.id)},
                                          {"shareKey", utf8(vault.shareKey)},
                                          {"vaultName", utf8(vault.vaultName)},
                                          {"ownerEmail", owner ? utf8(owner->email) : std::string()},
                                          {"role", utf8(invitation.role)},
                                          {"codeHash", utf8(invitation.codeHash)}};
                          // The key members are placed next to the others, not in an object of
                          // their own, which is the same flat layout that wrappedKeyOf reads from
                          // a request.
                          for (auto it = invitation.wrappedKey.begin(); it != invitation.wrappedKey.end(); ++it)
                              element[it.key()] = it.value();
                          list.push_back(element);
                      }
                  }
                  return reply::ok({{"invitations", list}});
              }));

    // Turns an invitation into a membership. An unknown vault or invitation id gives 404, while a
    // known invitation with the wrong code hash or address gives 403.
    server.on("POST", "/api/invitations/accept", signedIn(state, [state](const Request& request, const QString& user) {
                  const auto body = reply::body(request);
                  const auto invitationId = body ? reply::text(*body, "invitationId") : std::nullopt;
                  const auto shareKey = body ? reply::text(*body, "shareKey") : std::nullopt;
                  const auto codeHash = body ? reply::text(*body, "codeHash") : std::nullopt;
                  if (!invitationId || !shareKey || !codeHash)
                      return reply::error(400, "invalid_request");
                  const auto vault = state->sharedVaults.find(*shareKey);
                  const BackendState::Account* account = state->accountById(user);
                  if (vault == state->sharedVaults.end() || !account)
                      return Response::empty(404);
                  for (qsizetype i = 0; i < vault->invitations.size(); ++i) {
                      const BackendState::Invitation& invitation = vault->invitations[i];
                      if (invitation.id != *invitationId)
                          continue;
                      // A mismatch returns before anything is changed, so the invitation stays and
                      // can still be accepted with the right code.
                      if (invitation.codeHash != *codeHash ||
                          invitation.email.compare(account->email, Qt::CaseInsensitive) != 0)
                          return reply::error(403, "forbidden");
                      // The member must be stored before the invitation is removed, because
                      // `invitation` refers into the list and is no longer valid after removeAt.
                      // The wrapped key comes from this request, not from the invitation. If the
                      // user is already a member, the entry is replaced, role and key included.
                      vault->members.insert(user, BackendState::Member{account->email, invitation.role, true, false,
                                                                       wrappedKeyOf(*body)});
                      vault->invitations.removeAt(i);
                      // Returning at once also ends the loop, whose index would no longer fit the
                      // shortened list.
                      return reply::ok({{"userId", utf8(user)}, {"shareKey", utf8(vault->shareKey)}});
                  }
                  return Response::empty(404);
              }));

    server.onPattern("POST", "/api/invitations/{id}/reject",
                     signedIn(state, [state](const Request& request, const QString& user) {
                         const auto body = reply::body(request);
                         const auto shareKey = body ? reply::text(*body, "shareKey") : std::nullopt;
                         const BackendState::Account* account = state->accountById(user);
                         // A missing body or shareKey is treated like an unknown vault, so it is
                         // answered with 404 and not with 400.
                         const auto vault = shareKey ? state->sharedVaults.find(*shareKey) : state->sharedVaults.end();
                         if (vault == state->sharedVaults.end() || !account)
                             return Response::empty(404);
                         // Id and address must both match, so an invitation meant for someone else
                         // stays in place and is answered like an unknown id. removeIf returns the
                         // number removed, and zero becomes 404.
                         const qsizetype removed = vault->invitations.removeIf([&](const BackendState::Invitation& i) {
                             return i.id == request.param(QStringLiteral("id")) &&
                                    i.email.compare(account->email, Qt::CaseInsensitive) == 0;
                         });
                         return removed ? reply::ok() : Response::empty(404);
                     }));

    server.onPattern(
        "GET", "/api/vaults/{id}/members", signedIn(state, [state](const Request& request, const QString& user) {
            const BackendState::SharedVault* vault = ownedShare(*state, user, request.param(QStringLiteral("id")));
            Json members = Json::array();
            Json pending = Json::array();
            // Members and invitations are filed under the owner's vault id as they come: a vault
            // shared just now, before its first invitation, has empty lists, not an unknown id.
            if (!vault)
                return reply::ok({{"members", members}, {"pendingInvitations", pending}});
            // The user id is the key of the map and is not repeated in the member, hence the
            // iterator instead of a range loop.
            for (auto it = vault->members.begin(); it != vault->members.end(); ++it)
                members.push_back({{"userId", utf8(it.key())}, {"email", utf8(it->email)}, {"role", utf8(it->role)}});
            // The expiry is written in UTC to whole seconds; a value of 0 ms would read
            // "1970-01-01T00:00:00Z".
            for (const BackendState::Invitation& invitation : vault->invitations)
                pending.push_back(
                    {{"id", utf8(invitation.id)},
                     {"email", utf8(invitation.email)},
                     {"expiresAt",
                      utf8(QDateTime::fromMSecsSinceEpoch(invitation.expiresAtMs, Qt::UTC).toString(Qt::ISODate))}});
            return reply::ok({{"members", members}, {"pendingInvitations", pending}});
        }));

    // Lets the owner withdraw an invitation. Ownership is settled by ownedShare, so only the id is
    // compared here, not the address as in the reject handler.
    server.onPattern("DELETE", "/api/vaults/{id}/invitations/{invitation}",
                     signedIn(state, [state](const Request& request, const QString& user) {
                         BackendState::SharedVault* vault =
                             ownedShare(*state, user, request.param(QStringLiteral("id")));
                         if (!vault)
                             return Response::empty(404);
                         const qsizetype removed = vault->invitations.removeIf([&](const BackendState::Invitation& i) {
                             return i.id == request.param(QStringLiteral("invitation"));
                         });
                         return removed ? reply::ok() : Response::empty(404);
                     }));

    server.onPattern("DELETE", "/api/vaults/{id}/members/{user}",
                     signedIn(state, [state](const Request& request, const QString& user) {
                         BackendState::SharedVault* vault =
                             ownedShare(*state, user, request.param(QStringLiteral("id")));
                         const QString member = request.param(QStringLiteral("user"));
                         // The order matters: remove runs only once the vault is found and the
                         // member is not the caller. The caller is the owner at this point, so
                         // owners cannot remove themselves; that attempt gets 404, as does a user
                         // who is not a member.
                         if (!vault || member == user || !vault->members.remove(member))
                             return Response::empty(404);
                         return reply::ok();
                     }));

    // Lists the vaults the user belongs to, their own shares included, as owners are members. An
    // invited user sees the vault here only after accepting.
    server.on("GET", "/api/shared-vaults", signedIn(state, [state](const Request&, const QString& user) {
                  Json list = Json::array();
                  for (const BackendState::SharedVault& vault : state->sharedVaults) {
                      const auto member = vault.members.find(user);
                      if (member == vault.members.end())
                          continue;
                      list.push_back({{"shareKey", utf8(vault.shareKey)},
                                      {"isFirmVault", vault.isFirmVault},
                                      {"vaultName", utf8(vault.vaultName)},
                                      {"role", utf8(member->role)},
                                      {"hasWrappedKey", member->hasWrappedKey},
                                      {"pendingKeyExchange", member->pendingKeyExchange}});
                  }
                  return reply::ok({{"sharedVaults", list}});
              }));

    server.onPattern("GET", "/api/shared-vaults/{key}/meta",
                     signedIn(state, [state](const Request& request, const QString& user) {
                         const QString key = request.param(QStringLiteral("key"));
                         if (auto refused = refuseNonMember(*state, key, user))
                             return *refused;
                         const BackendState::SharedVault& vault = state->sharedVaults[key];
                         // A vault can exist without a file, and members then get the same 404 as
                         // for an unknown key.
                         if (!vault.data)
                             return Response::empty(404);
                         return reply::ok(metaOfVaultText(*vault.data));
                     }));
    server.onPattern("GET", "/api/shared-vaults/{key}",
                     signedIn(state, [state](const Request& request, const QString& user) {
                         const QString key = request.param(QStringLiteral("key"));
                         if (auto refused = refuseNonMember(*state, key, user))
                             return *refused;
                         const BackendState::SharedVault& vault = state->sharedVaults[key];
                         if (!vault.data)
                             return Response::empty(404);
                         // The stored text is the whole response body; it is not wrapped in an
                         // object with a "data" member, the form in which PUT receives it.
                         return Response{200, vault.data->toUtf8(), "application/json", 0, false};
                     }));
    server.onPattern("PUT", "/api/shared-vaults/{key}",
                     signedIn(state, [state](const Request& request, const QString& user) {
                         const QString key = request.param(QStringLiteral("key"));
                         if (auto refused = refuseNonMember(*state, key, user))
                             return *refused;
                         BackendState::SharedVault& vault = state->sharedVaults[key];
                         // The role is checked before the body is read, so a viewer gets 403 even
                         // for a malformed request.
                         if (vault.members.value(user).role == QLatin1String("viewer"))
                             return reply::error(403, "forbidden");
                         const auto body = reply::body(request);
                         const auto data = body ? reply::text(*body, "data") : std::nullopt;
                         if (!data)
                             return reply::error(400, "invalid_request");
                         // Replaces the whole file for all members. The vault under the owner's
                         // own id in `vaults` is left as it is.
                         vault.data = *data;
                         return reply::ok();
                     }));
}

}  // namespace lockmere::standin
