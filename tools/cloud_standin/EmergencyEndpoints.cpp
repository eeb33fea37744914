// Emergency access: each user's emergency settings (public key, encrypted private key, wait
// time), the contacts the user enrolled with their sealed shares, and the invitations that
// reach a contact, which the contact accepts or declines (an open invitation is a contact in
// "pending"; answering it sets "accepted" or "declined", which its owner then sees). Replies carry {"success", "data"}
// or {"success": false, "error": text}.

#include "tools/cloud_standin/Endpoints.h"

#include <QDateTime>

namespace lockmere::standin {

namespace {

using Json = nlohmann::ordered_json;

// The initial values are what a user who never saved settings reads: null keys and a wait of 48
// hours.
struct EmergencyUser {
    Json publicKey = nullptr;
    Json encryptedPrivateKey = nullptr;
    int waitHours = 48;
    QList<Json> contacts;  // as sent, plus "id", "status", "createdAt"
};

// Entries come into being on first access through users[id], even when a request only reads.
struct EmergencyState {
    QMap<QString, EmergencyUser> users;  // by user id
};

// "data" is present in every success reply and is null when there is nothing to return.
Response success(const Json& data = nullptr, int status = 200) {
    return Response::json(status, {{"success", true}, {"data", data}});
}

// Carries a readable text under "error", where the account endpoints send a short "code".
Response failure(int status, const char* message) {
    return Response::json(status, {{"success", false}, {"error", message}});
}

using SignedInHandler = std::function<Response(const Request&, const QString& userId)>;

// Wraps a handler so that it runs only with a valid access token and receives the user id already
// resolved. The state and the handler are captured by value because the returned function outlives
// this call.
CloudStandIn::Handler emergencySignedIn(const State& state, SignedInHandler handler) {
    return [state, handler](const Request& request) {
        const std::optional<QString> user = state->userOf(request);
        if (!user)
            return failure(401, "Sitzung abgelaufen. Bitte erneut anmelden.");
        return handler(request, *user);
    };
}

// Lower-cased so that callers can compare it directly with other lower-cased addresses; empty when
// the id has no account.
QString emailOf(const BackendState& state, const QString& userId) {
    const BackendState::Account* account = state.accountById(userId);
    return account ? account->email.toLower() : QString();
}

std::optional<QString> userByEmail(const BackendState& state, const QString& email) {
    // The account map is keyed by the lower-case address, so any spelling finds the entry without
    // a scan.
    const auto it = state.accounts.find(email.toLower());
    if (it == state.accounts.end())
        return std::nullopt;
    return it->userId;
}

}  // namespace

void installEmergencyEndpoints(CloudStandIn& server, State state) {
    // Kept apart from BackendState and created once per installation. The handlers share it and
    // keep it alive for as long as they are registered.
    auto emergency = std::make_shared<EmergencyState>();

    server.on("GET", "/api/emergency/settings",
              emergencySignedIn(state, [emergency](const Request&, const QString& user) {
                  const EmergencyUser& own = emergency->users[user];
                  return success(Json{{"publicKey", own.publicKey},
                                      {"encryptedPrivateKey", own.encryptedPrivateKey},
                                      {"waitHours", own.waitHours}});
              }));

    server.on("PUT", "/api/emergency/settings",
              emergencySignedIn(state, [emergency](const Request& request, const QString& user) {
                  const auto body = reply::body(request);
                  if (!body)
                      return failure(400, "Ungueltige Anfrage.");
                  EmergencyUser& own = emergency->users[user];
                  // Both settings are optional, and a key that is absent leaves the stored value
                  // as it is.
                  if (const auto hours = body->find("waitHours"); hours != body->end()) {
                      // Both limits are included: 24 and 168 pass, 23 and 169 are refused, and so
                      // is 48.5 because it is not an integer.
                      if (!hours->is_number_integer() || *hours < 24 || *hours > 168)
                          return failure(400, "Wartezeit muss zwischen 24 und 168 Stunden liegen.");
                      own.waitHours = hours->get<int>();
                  }
                  if (const auto key = body->find("publicKey"); key != body->end()) {
                      if (!key->is_string())
                          return failure(400, "Ungueltiger oeffentlicher Schluessel.");
                      own.publicKey = *key;
                      // The two keys are replaced as a pair: a public key sent alone resets the
                      // private one to null, and a private key sent alone is ignored.
                      own.encryptedPrivateKey = body->value("encryptedPrivateKey", Json(nullptr));
                  }
                  return success();
              }));

    server.onPattern("GET", "/api/emergency/public-key/{email}",
                     emergencySignedIn(state, [state, emergency](const Request& request, const QString&) {
                         // The parameter arrives percent-decoded from dispatch, so an address sent
                         // with "%40" is found.
                         const auto user = userByEmail(*state, request.param(QStringLiteral("email")));
                         if (!user)
                             return failure(404, "Kein Konto mit dieser E-Mail-Adresse.");
                         // An account that has not stored a key yet gives a success reply with a
                         // null key, not a 404.
                         return success(Json{{"publicKey", emergency->users[*user].publicKey}});
                     }));

    server.on("GET", "/api/emergency/contacts",
              emergencySignedIn(state, [emergency](const Request&, const QString& user) {
                  // Revoked and declined contacts are listed too, so the owner can see every
                  // status.
                  Json list = Json::array();
                  for (const Json& contact : emergency->users[user].contacts)
                      list.push_back(contact);
                  return success(Json{{"contacts", list}});
              }));

    server.on(
        "POST", "/api/emergency/contacts",
        emergencySignedIn(state, [state, emergency](const Request& request, const QString& user) {
            const auto body = reply::body(request);
            const auto email = body ? reply::text(*body, "contactEmail") : std::nullopt;
            // The e-mail test comes first because it also covers a missing body, which the tests
            // after it dereference. Only the presence of threshold and n is required, not their
            // type.
            if (!email || !reply::text(*body, "encryptedShare") || !body->contains("threshold") || !body->contains("n"))
                return failure(400, "Ungueltige Anfrage.");
            // emailOf is already lower-cased, so a different spelling of the user's own address is
            // caught as well.
            if (email->toLower() == emailOf(*state, user))
                return failure(400, "Du kannst dich nicht selbst als Notfallkontakt hinzufuegen.");
            EmergencyUser& own = emergency->users[user];
            for (const Json& contact : own.contacts) {
                // A revoked entry does not block a new enrolment of the same address, but a
                // pending, accepted or declined one does.
                if (contact.value("status", "") != "revoked" &&
                    QString::fromStdString(contact.value("contactEmail", "")).toLower() == email->toLower())
                    return failure(409, "Dieser Kontakt ist bereits eingetragen.");
            }
            // The whole body is kept, including the sealed share. The server's fields are written
            // after the copy, so an "id" or "status" sent by the client is overwritten.
            Json contact = *body;
            contact["id"] = BackendState::newToken(8).toStdString();
            contact["status"] = "pending";
            contact["createdAt"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
            own.contacts.append(contact);
            return success(contact, 201);
        }));

    server.onPattern(
        "DELETE", "/api/emergency/contacts/{id}",
        emergencySignedIn(state, [emergency](const Request& request, const QString& user) {
            // Searches only the caller's own contacts, so the id of another user's contact gets
            // 404.
            for (Json& contact : emergency->users[user].contacts) {
                if (QString::fromStdString(contact.value("id", "")) == request.param(QStringLiteral("id"))) {
                    // The entry is marked, not removed: the owner still sees it, while it drops
                    // out of the contact's invitations. Revoking it again succeeds without further
                    // effect.
                    contact["status"] = "revoked";
                    return success();
                }
            }
            return failure(404, "Kontakt nicht gefunden.");
        }));

    server.on("POST", "/api/emergency/keypair/reset",
              emergencySignedIn(state, [emergency](const Request&, const QString& user) {
                  EmergencyUser& own = emergency->users[user];
                  int revoked = 0;
                  for (Json& contact : own.contacts) {
                      // Counts only contacts that change now, so a second reset in a row reports
                      // 0.
                      if (contact.value("status", "") != "revoked") {
                          contact["status"] = "revoked";
                          ++revoked;
                      }
                  }
                  // Contacts are revoked along with the keys; the wait time and the contact
                  // entries themselves stay.
                  own.publicKey = nullptr;
                  own.encryptedPrivateKey = nullptr;
                  return success(Json{{"revokedContacts", revoked}});
              }));

    server.on("GET", "/api/emergency/invitations",
              emergencySignedIn(state, [state, emergency](const Request&, const QString& user) {
                  // Invitations are matched by address, not by user id. Enrolling a contact does
                  // not require an account, so an invitation can wait until someone registers with
                  // that address.
                  const QString email = emailOf(*state, user);
                  Json list = Json::array();
                  // Contacts are stored under their owner, so finding those aimed at one user
                  // means going through every user's list; the map key identifies the owner.
                  for (auto owner = emergency->users.cbegin(); owner != emergency->users.cend(); ++owner) {
                      for (const Json& contact : owner->contacts) {
                          if (QString::fromStdString(contact.value("contactEmail", "")).toLower() != email)
                              continue;
                          const std::string status = contact.value("status", "");
                          // Accepted invitations stay visible to the contact, while declined and
                          // revoked ones disappear.
                          if (status != "pending" && status != "accepted")
                              continue;
                          // Built field by field, so the sealed share is not sent here. Reading a
                          // const object with [] requires the key to exist, which holds because
                          // enrolment insists on threshold and n and sets the id, status and time
                          // itself.
                          list.push_back(Json{{"id", contact["id"]},
                                              {"ownerEmail", emailOf(*state, owner.key()).toStdString()},
                                              {"threshold", contact["threshold"]},
                                              {"n", contact["n"]},
                                              {"status", contact["status"]},
                                              {"waitHours", owner->waitHours},
                                              {"createdAt", contact["createdAt"]}});
                      }
                  }
                  return success(Json{{"invitations", list}});
              }));

    // Registers two routes that differ only in the last path segment and in the status they store.
    for (const char* answer : {"accept", "decline"}) {
        const std::string status = std::string(answer) == "accept" ? "accepted" : "declined";
        server.onPattern(
            "POST", QByteArray("/api/emergency/invitations/{id}/") + answer,
            emergencySignedIn(state, [state, emergency, status](const Request& request, const QString& user) {
                const QString email = emailOf(*state, user);
                // Iterates by reference because the answer is written into the owner's entry,
                // where the owner's contact list then shows it.
                for (EmergencyUser& owner : emergency->users) {
                    for (Json& contact : owner.contacts) {
                        // Both the id and the caller's address must fit, so an invitation meant
                        // for someone else gets the same 404 as an unknown id.
                        if (QString::fromStdString(contact.value("id", "")) != request.param(QStringLiteral("id")) ||
                            QString::fromStdString(contact.value("contactEmail", "")).toLower() != email)
                            continue;
                        // An invitation can be answered once: accepting twice, or declining after
                        // accepting, gets 409, as does answering one that was revoked.
                        if (contact.value("status", "") != "pending")
                            return failure(409, "Diese Einladung ist nicht mehr offen.");
                        contact["status"] = status;
                        return success();
                    }
                }
                return failure(404, "Einladung nicht gefunden.");
            }));
    }
}

}  // namespace lockmere::standin
