/*
 * Answers the HTTP APIs of Dropbox, Google Drive and OneDrive out of memory, so that a client can
 * log in and then list, read and write files against one local server. The constructor registers
 * the routes of the three services on a single CloudStandIn, and their handlers share the token
 * tables, the file maps and one serial counter. A login goes through authorize(), which stores a
 * pending code, and then token(), which trades that code for tokens. From then on authorized()
 * admits requests whose bearer token was issued for the same service.
 */
#include "tools/drive_standin/DriveStandIn.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QUrlQuery>

namespace lockmere::standin {

namespace {

using Json = nlohmann::ordered_json;

// The request path still carries its query, which would defeat exact comparisons: "/token?x=1"
// gives "/token".
QByteArray pathOf(const Request& request) {
    const qsizetype q = request.path.indexOf('?');
    return q < 0 ? request.path : request.path.left(q);
}

QUrlQuery queryOf(const Request& request) {
    const qsizetype q = request.path.indexOf('?');
    // The case without "?" needs its own branch: with q = -1, mid(q + 1) would be the whole path
    // and would be parsed as a query.
    return QUrlQuery(q < 0 ? QString() : QString::fromUtf8(request.path.mid(q + 1)));
}

// A form body; "+" is a blank.
QUrlQuery formOf(const Request& request) {
    QByteArray body = request.body;
    // This has to happen before percent-decoding. A real plus sign arrives as "%2B" and is still
    // encoded here, so it survives, while "a+b" becomes "a b".
    body.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(body));
}

QString formValue(const QUrlQuery& form, const QString& name) { return form.queryItemValue(name, QUrl::FullyDecoded); }

// Text that does not parse gives a JSON null instead of an exception; the multipart upload turns
// it away through is_object().
Json parseJson(const QByteArray& text) {
    try {
        return Json::parse(text.toStdString());
    } catch (const std::exception&) {
        return Json();
    }
}

// UTC gives the text its closing "Z": 0 becomes "1970-01-01T00:00:00.000Z".
std::string iso(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// The quoted text after `prefix` in a Drive search (backslash escapes undone); none when the
// search does not start with it.
std::optional<QString> quotedAfter(const QString& search, const QString& prefix) {
    if (!search.startsWith(prefix))
        return std::nullopt;
    QString out;
    // The prefix includes the opening quote, so reading starts with the first character of the
    // text. With the prefix "name = '", the search "name = 'it\'s' and ..." gives "it's", and
    // whatever follows the closing quote is ignored.
    for (qsizetype i = prefix.size(); i < search.size(); ++i) {
        const QChar c = search.at(i);
        // The character after a backslash is taken as it is and stepped over, so an escaped quote
        // does not end the text.
        if (c == QLatin1Char('\\') && i + 1 < search.size()) {
            out.append(search.at(++i));
            continue;
        }
        if (c == QLatin1Char('\''))
            return out;
        out.append(c);
    }
    // The closing quote never came, so the text read so far is dropped.
    return std::nullopt;
}

// In Graph's path syntax one colon opens a path and another closes it. The folder's own listing is
// therefore this text plus ":/children", while "/{item}" extends the path by a file name.
const QByteArray approot = "/v1.0/me/drive/special/approot:/Apps/Lockmere";

}  // namespace

// The server has to exist before the install calls, which register on it. The handlers capture
// `this` and so rely on the object keeping its address; the unique_ptr member and the declared
// destructor make it neither copyable nor movable.
DriveStandIn::DriveStandIn(TestCertificate leaf, QList<QSslCertificate> chain)
    : server_(std::make_unique<CloudStandIn>(std::move(leaf), std::move(chain))) {
    installDropbox();
    installGoogle();
    installGraph();
}

DriveStandIn::~DriveStandIn() = default;

bool DriveStandIn::start() { return server_->start(); }

// Any value other than dropbox and gdrive ends at the OneDrive files, so a new drive needs a
// branch here and in the const overload.
DriveStandIn::DriveFiles& DriveStandIn::filesOf(Drive drive) {
    return drive == Drive::dropbox ? dropbox_ : drive == Drive::gdrive ? gdrive_ : onedrive_;
}

const DriveStandIn::DriveFiles& DriveStandIn::filesOf(Drive drive) const {
    return drive == Drive::dropbox ? dropbox_ : drive == Drive::gdrive ? gdrive_ : onedrive_;
}

DriveStandIn::StoredFile& DriveStandIn::store(Drive drive, const QString& name, const QByteArray& content) {
    // operator[] adds a blank record for an unknown name, and the empty id marks it as new. An
    // overwrite keeps the id, so a client that remembers it finds the new content. Ids and tokens
    // draw on the same counter, so a file stored after one login may be "file-4" with no "file-3"
    // before it.
    StoredFile& file = filesOf(drive).byName[name];
    if (file.id.isEmpty())
        file.id = QStringLiteral("file-%1").arg(++serial_);
    file.name = name;
    file.content = content;
    file.modifiedMs = QDateTime::currentMSecsSinceEpoch();
    return file;
}

// Copies in the order of the map keys, so later changes to the drive do not show in the returned
// list.
QList<DriveStandIn::StoredFile> DriveStandIn::files(Drive drive) const { return filesOf(drive).byName.values(); }

// Looks up the map key, which is the plain name except for further Google files of the same name.
// Those sit under "name#id" and are not found by their name here.
std::optional<DriveStandIn::StoredFile> DriveStandIn::file(Drive drive, const QString& name) const {
    const auto& all = filesOf(drive).byName;
    const auto it = all.find(name);
    if (it == all.end())
        return std::nullopt;
    return *it;
}

void DriveStandIn::putFile(Drive drive, const QString& name, const QByteArray& content) { store(drive, name, content); }

// An unknown name changes nothing, and Google duplicates kept under "name#id" stay in place.
void DriveStandIn::removeFile(Drive drive, const QString& name) { filesOf(drive).byName.remove(name); }

// The prefix may cover several routes: "/2/files/" counts uploads, downloads and listings
// together. Refused requests count as well, since the answer is not looked at.
int DriveStandIn::count(const QByteArray& method, const QByteArray& prefix) const {
    int n = 0;
    for (const Request& r : server_->requests()) {
        if (r.method == method && pathOf(r).startsWith(prefix))
            ++n;
    }
    return n;
}

// Adds up the token endpoints of the three services. A login followed by one refresh gives 1 for
// "authorization_code" and 1 for "refresh_token", whether or not the requests succeeded.
int DriveStandIn::tokenRequests(const QByteArray& grantType) const {
    int n = 0;
    for (const Request& r : server_->requests()) {
        const QByteArray path = pathOf(r);
        if (r.method == "POST" &&
            (path == "/oauth2/token" || path == "/token" || path == "/common/oauth2/v2.0/token") &&
            formValue(formOf(r), QStringLiteral("grant_type")) == QString::fromLatin1(grantType))
            ++n;
    }
    return n;
}

QPair<QString, QString> DriveStandIn::issueTokens(Drive drive) {
    // Each token takes its own number, so the first pair is "at-1" and "rt-2". Storing the drive
    // with it is what lets authorized() and token() refuse it for another service.
    const QString access = QStringLiteral("at-%1").arg(++serial_);
    const QString refresh = QStringLiteral("rt-%1").arg(++serial_);
    accessTokens_.insert(access, drive);
    refreshTokens_.insert(refresh, drive);
    return {access, refresh};
}

// Refresh tokens stay valid, so a client can recover from the 401 with a refresh. No clock runs
// here: the "expires_in" of 3600 is only told to the client.
void DriveStandIn::expireAccessTokens() { accessTokens_.clear(); }

QUrl DriveStandIn::authorize(const QUrl& authorizeUrl, bool deny) {
    const QUrlQuery query(authorizeUrl);
    const QString path = authorizeUrl.path();
    // The path alone picks the service, and anything that is neither the Dropbox nor the Google
    // path counts as OneDrive.
    const Drive drive = path == QLatin1String("/oauth2/authorize")   ? Drive::dropbox
                        : path == QLatin1String("/o/oauth2/v2/auth") ? Drive::gdrive
                                                                     : Drive::onedrive;
    QUrl redirect(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    QUrlQuery back;
    if (deny) {
        back.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    } else {
        const QString code = QStringLiteral("code-%1").arg(++serial_);
        // token() later compares these values with the exchange request. The redirect URI has to
        // be taken down here, before setQuery() below puts the code and state into it.
        codes_.insert(code, PendingCode{drive, query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded),
                                        redirect.toString(),
                                        query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded)});
        back.addQueryItem(QStringLiteral("code"), code);
    }
    // The state goes back on refusal too, so the client can match either outcome to the login it
    // started. setQuery() then replaces any query the redirect URI already had.
    back.addQueryItem(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
    redirect.setQuery(back);
    return redirect;
}

void DriveStandIn::serveAuthorizePages(bool linksToApp) {
    for (const QByteArray path : {QByteArray("/oauth2/authorize"), QByteArray("/o/oauth2/v2/auth"),
                                  QByteArray("/common/oauth2/v2.0/authorize")}) {
        server_->on("GET", path, [this, linksToApp](const Request& r) {
            // The request holds only path and query; the fixed host in front makes it a full URL,
            // of which authorize() reads just those two parts.
            QUrl next = authorize(QUrl(QStringLiteral("https://127.0.0.1") + QString::fromUtf8(r.path)));
            if (linksToApp && next.scheme() == QLatin1String("https") && next.path().startsWith("/oauth/")) {
                QUrl link(QStringLiteral("lockmere://oauth") + next.path().mid(6));
                // Taking the query encoded and setting it strictly carries percent codes over as
                // they are, so code and state reach the program unaltered.
                link.setQuery(next.query(QUrl::FullyEncoded), QUrl::StrictMode);
                next = link;
            }
            // The address goes into two HTML attributes. The "&" between code and state becomes
            // "&amp;", which the browser turns back before it follows the link.
            const QByteArray target = QString::fromLatin1(next.toEncoded()).toHtmlEscaped().toUtf8();
            const QByteArray page =
                "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                "<meta http-equiv=\"refresh\" content=\"0;url=" +
                target +
                "\"></head><body>"
                "<p>Stand-in: access granted. <a href=\"" +
                target + "\">Continue</a></p></body></html>";
            return Response{200, page, "text/html; charset=utf-8", 0, false};
        });
    }
}

Response DriveStandIn::token(Drive drive, const Request& request) {
    const QUrlQuery form = formOf(request);
    const QString grant = formValue(form, QStringLiteral("grant_type"));
    if (grant == QLatin1String("authorization_code")) {
        const QString code = formValue(form, QStringLiteral("code"));
        const auto it = codes_.find(code);
        // A code presented to the wrong service is refused but not used up; the right one can
        // still exchange it.
        if (it == codes_.end() || it->drive != drive)
            return Response::json(400, {{"error", "invalid_grant"}});
        // The copy is needed because erase() invalidates the iterator. Erasing before the checks
        // means that a wrong verifier also spends the code, and the client has to start a new
        // login.
        const PendingCode pending = *it;
        codes_.erase(it);  // a code is good for one exchange
        // PKCE with S256: the challenge is the base64url text of the verifier's SHA-256 hash
        // without padding. The 32 hash bytes give 43 characters; with the closing "=" the
        // comparison would fail.
        const QByteArray challenge = QCryptographicHash::hash(formValue(form, QStringLiteral("code_verifier")).toUtf8(),
                                                              QCryptographicHash::Sha256)
                                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        // Redirect URI and client id must equal those of the authorize step character by
        // character. A mismatch in any of the three gives the same error.
        if (QString::fromLatin1(challenge) != pending.challenge ||
            formValue(form, QStringLiteral("redirect_uri")) != pending.redirectUri ||
            formValue(form, QStringLiteral("client_id")) != pending.clientId)
            return Response::json(400, {{"error", "invalid_grant"}});
        const auto [access, refresh] = issueTokens(drive);
        return Response::json(
            200,
            {{"access_token", access.toStdString()}, {"refresh_token", refresh.toStdString()}, {"expires_in", 3600}});
    }
    if (grant == QLatin1String("refresh_token")) {
        const QString refresh = formValue(form, QStringLiteral("refresh_token"));
        // A refresh token works only for the service it was issued for, and a rotated one is no
        // longer in the table.
        if (!refreshTokens_.contains(refresh) || refreshTokens_.value(refresh) != drive)
            return Response::json(400, {{"error", "invalid_grant"}});
        const QString access = QStringLiteral("at-%1").arg(++serial_);
        accessTokens_.insert(access, drive);
        Json reply{{"access_token", access.toStdString()}, {"expires_in", 3600}};
        // With rotation the old refresh token stops working at once, so the client must store the
        // new one from this reply. Without it the reply names no refresh token and the old one
        // stays in use.
        if (rotateRefreshTokens) {
            refreshTokens_.remove(refresh);
            const QString next = QStringLiteral("rt-%1").arg(++serial_);
            refreshTokens_.insert(next, drive);
            reply["refresh_token"] = next.toStdString();
        }
        return Response::json(200, reply);
    }
    // A missing "grant_type" reads as an empty string and ends here as well.
    return Response::json(400, {{"error", "unsupported_grant_type"}});
}

bool DriveStandIn::authorized(Drive drive, const Request& request) const {
    const QByteArray header = request.header("Authorization").value_or(QByteArray());
    if (!header.startsWith("Bearer "))
        return false;
    // "Bearer " is 7 characters long. A missing header became an empty one above and has already
    // failed the prefix test.
    const QString token = QString::fromUtf8(header.mid(7));
    return accessTokens_.contains(token) && accessTokens_.value(token) == drive;
}

void DriveStandIn::installDropbox() {
    // A constexpr local can be read inside the lambdas without being captured.
    constexpr Drive d = Drive::dropbox;
    auto unauthorized = [] { return Response::json(401, {{"error_summary", "expired_access_token/"}}); };
    // Dropbox reports a missing path with 409 and the reason in the body, not with 404.
    auto notFound = [] { return Response::json(409, {{"error_summary", "path/not_found/.."}}); };
    // Accepts files directly in the folder: "/Apps/Lockmere/a.json" gives "a.json", while
    // "/Apps/Lockmere/Backups/a.json" gives none because of the further slash.
    auto nameOf = [](const QString& path) -> std::optional<QString> {
        const QString folder = QStringLiteral("/Apps/Lockmere/");
        if (!path.startsWith(folder) || path.mid(folder.size()).contains(QLatin1Char('/')))
            return std::nullopt;
        return path.mid(folder.size());
    };
    server_->on("POST", "/oauth2/token", [this](const Request& r) { return token(Drive::dropbox, r); });
    server_->on("POST", "/2/users/get_current_account", [this, unauthorized](const Request& r) {
        return authorized(d, r) ? Response::json(200, {{"account_id", "dbid:standin"}}) : unauthorized();
    });
    server_->on("POST", "/2/auth/token/revoke", [this, unauthorized](const Request& r) {
        if (!authorized(d, r))
            return unauthorized();
        // The header has passed authorized(), so the text after its first 7 characters is a known
        // token. It is noted in `revokedTokens` before it leaves the table.
        const QString token = QString::fromUtf8(r.header("Authorization").value_or("").mid(7));
        revokedTokens.insert(token);
        accessTokens_.remove(token);
        return Response::json(200, nullptr);
    });
    server_->on("POST", "/2/files/get_metadata", [this, unauthorized, notFound, nameOf](const Request& r) {
        if (!authorized(d, r))
            return unauthorized();
        const Json arg = parseJson(r.body);
        const std::optional<QString> name = nameOf(QString::fromStdString(arg.value("path", std::string())));
        const std::optional<StoredFile> stored = name ? file(d, *name) : std::nullopt;
        if (!stored)
            return notFound();
        return Response::json(
            200,
            {{".tag", "file"}, {"name", stored->name.toStdString()}, {"server_modified", iso(stored->modifiedMs)}});
    });
    server_->on("POST", "/2/files/upload", [this, unauthorized, nameOf](const Request& r) {
        if (!authorized(d, r))
            return unauthorized();
        // The body is the raw file content, so path and mode travel as JSON in this header.
        const Json arg = parseJson(r.header("Dropbox-API-Arg").value_or(QByteArray()));
        const std::optional<QString> name = nameOf(QString::fromStdString(arg.value("path", std::string())));
        // Mode and content type are required exactly; a request that leaves either out gets 400
        // and stores nothing.
        if (!name || arg.value("mode", std::string()) != "overwrite" ||
            r.header("Content-Type") != QByteArray("application/octet-stream"))
            return Response::json(400, {{"error_summary", "bad_request"}});
        store(d, *name, r.body);
        return Response::json(200, {{"name", name->toStdString()}});
    });
    server_->on("POST", "/2/files/download", [this, unauthorized, notFound, nameOf](const Request& r) {
        if (!authorized(d, r))
            return unauthorized();
        const Json arg = parseJson(r.header("Dropbox-API-Arg").value_or(QByteArray()));
        const std::optional<QString> name = nameOf(QString::fromStdString(arg.value("path", std::string())));
        const std::optional<StoredFile> stored = name ? file(d, *name) : std::nullopt;
        if (!stored)
            return notFound();
        return Response{200, stored->content, "application/octet-stream", 0, false};
    });
    server_->on("POST", "/2/files/list_folder", [this, unauthorized](const Request& r) {
        if (!authorized(d, r))
            return unauthorized();
        Json entries = Json::array();
        for (const StoredFile& f : files(d))
            entries.push_back({{".tag", "file"}, {"name", f.name.toStdString()}});
        // The listing ends with a folder that matches no stored file, so a client has to look at
        // ".tag" to tell files from folders.
        entries.push_back({{".tag", "folder"}, {"name", "Backups"}});
        return Response::json(200, {{"entries", entries}, {"has_more", false}});
    });
}

void DriveStandIn::installGoogle() {
    constexpr Drive d = Drive::gdrive;
    auto unauthorized = [] { return Response::json(401, {{"error", {{"code", 401}}}}); };
    // Google addresses files by id while the map is keyed by name, hence the walk over the values.
    // The pointer leads into the map, so the PATCH handler changes the stored file itself.
    auto byId = [this](const QString& id) -> StoredFile* {
        for (StoredFile& f : gdrive_.byName) {
            if (f.id == id)
                return &f;
        }
        return nullptr;
    };
    server_->on("POST", "/token", [this](const Request& r) { return token(Drive::gdrive, r); });
    server_->on("POST", "/revoke", [this](const Request& r) {
        // The token comes from the form, not from a bearer header, and an unknown one is answered
        // with 200 too.
        const QString token = formValue(formOf(r), QStringLiteral("token"));
        revokedTokens.insert(token);
        accessTokens_.remove(token);
        return Response::json(200, Json::object());
    });
    server_->on("GET", "/drive/v3/about", [this, unauthorized](const Request& r) {
        return authorized(d, r) ? Response::json(200, {{"user", {{"displayName", "Anna"}}}}) : unauthorized();
    });
    server_->on("GET", "/drive/v3/files", [this, unauthorized](const Request& r) {
        if (!authorized(d, r))
            return unauthorized();
        const QUrlQuery query = queryOf(r);
        const QString search = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
        // The search has to name the app data folder both as the space and in its closing clause,
        // as in "name = 'a.json' and 'appDataFolder' in parents and trashed = false".
        if (query.queryItemValue(QStringLiteral("spaces")) != QLatin1String("appDataFolder") ||
            !search.endsWith(QLatin1String(" and 'appDataFolder' in parents and trashed = false")))
            return Response::json(400, {{"error", "bad search"}});
        Json found = Json::array();
        // At most one of the two is set, since a search cannot start with both prefixes. With
        // neither, the list stays empty.
        const std::optional<QString> exact = quotedAfter(search, QStringLiteral("name = '"));
        const std::optional<QString> part = quotedAfter(search, QStringLiteral("name contains '"));
        for (const StoredFile& f : std::as_const(gdrive_.byName)) {
            // Compares the stored name, not the map key, so several files of one name are all
            // listed, each with its own id.
            if ((exact && f.name == *exact) || (part && f.name.contains(*part)))
                found.push_back({{"id", f.id.toStdString()}, {"name", f.name.toStdString()}});
        }
        return Response::json(200, {{"files", found}});
    });
    server_->onPattern("GET", "/drive/v3/files/{id}", [this, unauthorized, byId](const Request& r) {
        if (!authorized(d, r))
            return unauthorized();
        StoredFile* f = byId(r.param(QStringLiteral("id")));
        // Only content is served here: without "alt=media" even a known id gets 404.
        if (!f || queryOf(r).queryItemValue(QStringLiteral("alt")) != QLatin1String("media"))
            return Response::json(404, {{"error", "notFound"}});
        return Response{200, f->content, "application/json", 0, false};
    });
    server_->onPattern("PATCH", "/upload/drive/v3/files/{id}", [this, unauthorized, byId](const Request& r) {
        if (!authorized(d, r))
            return unauthorized();
        StoredFile* f = byId(r.param(QStringLiteral("id")));
        if (!f)
            return Response::json(404, {{"error", "notFound"}});
        // Changes the file in place, so id and name stay. This does not go through store(), so the
        // time has to be set here.
        f->content = r.body;
        f->modifiedMs = QDateTime::currentMSecsSinceEpoch();
        return Response::json(200, {{"id", f->id.toStdString()}});
    });
    server_->on("POST", "/upload/drive/v3/files", [this, unauthorized](const Request& r) {
        if (!authorized(d, r))
            return unauthorized();
        const QByteArray type = r.header("Content-Type").value_or(QByteArray());
        const QByteArray marker = "multipart/related; boundary=";
        if (!type.startsWith(marker) || queryOf(r).queryItemValue(QStringLiteral("uploadType")) != "multipart")
            return Response::json(400, {{"error", "bad upload"}});
        // In the body each delimiter is "--" plus the announced boundary: "boundary=abc" gives
        // "--abc".
        const QByteArray boundary = "--" + type.mid(marker.size());
        // Two parts: metadata JSON, then the content; each after a blank line, before CR LF.
        QList<QByteArray> sections;
        qsizetype from = 0;
        while (true) {
            const qsizetype at = r.body.indexOf(boundary, from);
            if (at < 0)
                break;
            // `from` is 0 only until the first delimiter is found, so anything ahead of it is no
            // section. A body with the delimiters "--abc", "--abc" and "--abc--" gives three hits
            // and two sections.
            if (from > 0)
                sections.append(r.body.mid(from, at - from));
            from = at + boundary.size();
        }
        if (sections.size() != 2 || !r.body.endsWith(boundary + "--"))
            return Response::json(400, {{"error", "bad multipart"}});
        auto contentOf = [](const QByteArray& section) {
            // For a section CR LF, "Content-Type: x", blank line, "{}", CR LF (25 bytes) `start`
            // is 17, so the content begins at 21 and is 25 - 17 - 4 - 2 = 2 bytes long.
            const qsizetype start = section.indexOf("\r\n\r\n");
            return section.mid(start + 4, section.size() - start - 4 - 2);  // without the closing CR LF
        };
        const Json metadata = parseJson(contentOf(sections[0]));
        // The parent list must be exactly the app data folder; a missing list counts as empty and
        // is refused.
        if (!metadata.is_object() || metadata.value("parents", Json::array()) != Json::array({"appDataFolder"}))
            return Response::json(400, {{"error", "bad metadata"}});
        const QString name = QString::fromStdString(metadata.value("name", std::string()));
        // Drive allows several files of one name: a create always makes a new one.
        StoredFile created{QStringLiteral("file-%1").arg(++serial_), name, contentOf(sections[1]),
                           QDateTime::currentMSecsSinceEpoch()};
        // The first file of a name takes the plain name as its key, a further one something like
        // "a.json#file-7". Without the suffix insert() would overwrite the earlier file.
        const QString key = gdrive_.byName.contains(name) ? name + QStringLiteral("#") + created.id : name;
        gdrive_.byName.insert(key, created);
        return Response::json(200, {{"id", created.id.toStdString()}, {"name", name.toStdString()}});
    });
}

void DriveStandIn::installGraph() {
    constexpr Drive d = Drive::onedrive;
    auto unauthorized = [] { return Response::json(401, {{"error", {{"code", "InvalidAuthenticationToken"}}}}); };
    auto notFound = [] { return Response::json(404, {{"error", {{"code", "itemNotFound"}}}}); };
    server_->on("POST", "/common/oauth2/v2.0/token", [this](const Request& r) { return token(Drive::onedrive, r); });
    server_->on("GET", "/v1.0/me/drive", [this, unauthorized](const Request& r) {
        return authorized(d, r) ? Response::json(200, {{"driveType", "personal"}}) : unauthorized();
    });
    server_->on("GET", approot + ":/children", [this, unauthorized](const Request& r) {
        if (!authorized(d, r))
            return unauthorized();
        const QString filter = queryOf(r).queryItemValue(QStringLiteral("$filter"), QUrl::FullyDecoded);
        // "endswith(name,'.json')" gives ".json". No filter, or one of another form, gives none,
        // and the loop below then lists each file.
        const std::optional<QString> suffix = quotedAfter(filter, QStringLiteral("endswith(name,'"));
        Json values = Json::array();
        for (const StoredFile& f : files(d)) {
            if (!suffix || f.name.endsWith(*suffix))
                values.push_back({{"name", f.name.toStdString()}});
        }
        return Response::json(200, {{"value", values}});
    });
    server_->onPattern("GET", approot + "/{item}", [this, unauthorized, notFound](const Request& r) {
        if (!authorized(d, r))
            return unauthorized();
        const std::optional<StoredFile> f = file(d, r.param(QStringLiteral("item")));
        if (!f)
            return notFound();
        return Response::json(200, {{"name", f->name.toStdString()}, {"lastModifiedDateTime", iso(f->modifiedMs)}});
    });
    // In a content path the closing colon belongs to the item segment: "/a.json:/content" gives
    // "a.json:" and from it "a.json". Without the colon there is no name, which the GET answers
    // with 404 and the PUT with 400.
    auto itemName = [](const Request& r) -> std::optional<QString> {
        QString item = r.param(QStringLiteral("item"));
        if (!item.endsWith(QLatin1Char(':')))
            return std::nullopt;
        item.chop(1);
        return item;
    };
    server_->onPattern("GET", approot + "/{item}/content", [this, unauthorized, notFound, itemName](const Request& r) {
        if (!authorized(d, r))
            return unauthorized();
        const std::optional<QString> name = itemName(r);
        const std::optional<StoredFile> f = name ? file(d, *name) : std::nullopt;
        if (!f)
            return notFound();
        return Response{200, f->content, "application/octet-stream", 0, false};
    });
    server_->onPattern("PUT", approot + "/{item}/content", [this, unauthorized, itemName](const Request& r) {
        if (!authorized(d, r))
            return unauthorized();
        const std::optional<QString> name = itemName(r);
        if (!name)
            return Response::json(400, {{"error", {{"code", "invalidRequest"}}}});
        // This has to be asked before store(), which creates the entry; afterwards the answer
        // would always be 200 and never 201 for a new file.
        const bool existed = file(d, *name).has_value();
        store(d, *name, r.body);
        return Response::json(existed ? 200 : 201, {{"name", name->toStdString()}});
    });
}

}  // namespace lockmere::standin
