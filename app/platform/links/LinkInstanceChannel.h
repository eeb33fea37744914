#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QLocalServer;
class QLocalSocket;

namespace lockmere {

// Hands a link given to a second start of the program to the instance that runs already. The
// running instance listens on a local socket inside a folder only this user can enter (0700,
// owned by the user) and accepts the socket only from this user; a link arrives as one line,
// is checked like any incoming link and answered "ok" or "no". A connection that sends too much
// or too slowly is dropped.
class LinkInstanceChannel : public QObject {
    Q_OBJECT
public:
    static constexpr int connectionTimeLimitMs = 5000;

    // "$XDG_RUNTIME_DIR/lockmere/links", or a per-user folder under the temporary folder when
    // the runtime folder is not set.
    static QString defaultSocketPath();

    explicit LinkInstanceChannel(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~LinkInstanceChannel() override;

    // Becomes the running instance; false when another instance listens already (or the folder
    // is not private to this user). A socket left behind by an instance that ended is replaced.
    bool listen();
    bool isListening() const;
    const QString& socketPath() const { return path_; }

    // A second start: sends `link` to the running instance and waits (blocking, at most
    // `timeoutMs`) for its answer; true when it took the link.
    static bool forward(const QString& socketPath, const QUrl& link, int timeoutMs = 3000);

signals:
    void linkReceived(const QUrl& link);

private:
    void accept();
    void read(QLocalSocket* socket);
    static bool preparePrivateFolder(const QString& folder);

    QString path_;
    QLocalServer* server_ = nullptr;
};

}  // namespace lockmere
