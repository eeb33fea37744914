// Accounts and sessions: registration, login, refresh, session check, logout.

#include "tools/cloud_standin/Endpoints.h"

#include <QCryptographicHash>

namespace lockmere::standin {

namespace reply {

// Parsing runs with exceptions off: malformed text gives a discarded value, which is not an
// object, so broken JSON, an array or a bare number all yield no body.
std::optional<nlohmann::ordered_json> body(const Request& request) {
    auto parsed = nlohmann::ordered_json::parse(request.body.toStdString(), nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    return parsed;
}

// A missing key and a value of another type look the same to the caller. An empty string is
// returned as a value, so a caller that needs content has to test for it, as registration does.
std::optional<QString> text(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

Response error(int status, const char* code) { return Response::json(status, {{"code", code}}); }

Response ok(const nlohmann::ordered_json& body, int status) { return Response::json(status, body); }

}  // namespace reply

namespace {

// Registration and login must both hash the salt first and then the UTF-8 password, or the stored
// digest never matches.
QByteArray digest(const QByteArray& salt, const QString& password) {
    return QCryptographicHash::hash(salt + password.toUtf8(), QCryptographicHash::Sha256);
}

// Adds a new token pair on each call and leaves earlier ones alone, so one account can have
// several sessions at a time.
nlohmann::ordered_json sessionReply(BackendState& state, const BackendState::Account& account) {
    nlohmann::ordered_json answer = state.issueSession(account.userId);
    answer["user"] = {{"id", account.userId.toStdString()}, {"email", account.email.toStdString()}};
    return answer;
}

}  // namespace

void installAuthEndpoints(CloudStandIn& server, State state) {
    server.on("POST", "/api/auth/register", [state](const Request& request) {
        const auto body = reply::body(request);
        const auto email = body ? reply::text(*body, "email") : std::nullopt;
        const auto password = body ? reply::text(*body, "password") : std::nullopt;
        if (!email || !password || email->isEmpty() || password->isEmpty())
            return reply::error(400, "invalid_request");
        // The map key is lower-cased while account.email keeps the spelling sent, so two spellings
        // that differ only in case count as one account and the second gets 409.
        const QString key = email->toLower();
        if (state->accounts.contains(key))
            return reply::error(409, "email_taken");
        BackendState::Account account;
        account.userId = BackendState::newToken(8);
        account.email = *email;
        // The salt is the hex text itself, 16 characters for 8 random bytes, not the decoded
        // bytes.
        account.salt = BackendState::newToken(8).toLatin1();
        account.passwordDigest = digest(account.salt, *password);
        state->accounts.insert(key, account);
        return reply::ok(sessionReply(*state, account), 201);
    });
    server.on("POST", "/api/auth/login", [state](const Request& request) {
        const auto body = reply::body(request);
        const auto email = body ? reply::text(*body, "email") : std::nullopt;
        const auto password = body ? reply::text(*body, "password") : std::nullopt;
        if (!email || !password)
            return reply::error(400, "invalid_request");
        const auto account = state->accounts.find(email->toLower());
        // The end check must come first, because the digest comparison dereferences the iterator.
        // An unknown e-mail and a wrong password get the same answer.
        if (account == state->accounts.end() || digest(account->salt, *password) != account->passwordDigest)
            return reply::error(401, "invalid_credentials");
        return reply::ok(sessionReply(*state, *account));
    });
    server.on("POST", "/api/auth/refresh", [state](const Request& request) {
        const auto body = reply::body(request);
        const auto token = body ? reply::text(*body, "refreshToken") : std::nullopt;
        if (!token || !state->refreshTokens.contains(*token))
            return reply::error(401, "token_expired");
        // take removes the token, so each refresh token works once and a second use gets 401. The
        // reply holds a new pair but no user block.
        const QString userId = state->refreshTokens.take(*token);
        return reply::ok(state->issueSession(userId));
    });
    server.on("GET", "/api/auth/verify", [state](const Request& request) {
        if (!state->userOf(request))
            return reply::error(401, "token_expired");
        return reply::ok({{"valid", true}});
    });
    server.on("POST", "/api/auth/logout", [state](const Request& request) {
        const std::optional<QByteArray> header = request.header("Authorization");
        // The 7 skips "Bearer ". Without a usable header, or with an unknown token, nothing is
        // removed and the reply is the same.
        if (header && header->startsWith("Bearer "))
            state->accessTokens.remove(QString::fromUtf8(header->mid(7)));
        return reply::ok();
    });
}

}  // namespace lockmere::standin
