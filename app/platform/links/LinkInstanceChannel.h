#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QLocalServer;
class QLocalSocket;

namespace lockmere {

// Hands a second start of the program over to the instance that runs already on the same vault
// folder. The running instance listens on a local socket inside a folder only this user can
// enter (0700, owned by the user) and accepts the socket only from this user. A second start
// sends one line: its link, checked like any incoming link, or "show" when it has none; the
// answer is "ok" or "no". A connection that sends too much or too slowly is dropped.
class LinkInstanceChannel : public QObject {
    Q_OBJECT
public:
    static constexpr int connectionTimeLimitMs = 5000;

    // "$XDG_RUNTIME_DIR/lockmere/links-<digest of the vault folder>", or the same under a
    // per-user folder in the temporary folder when the runtime folder is not set. One socket per
    // vault folder: starts with another home (and so another vault folder) are programs of
    // their own.
    static QString socketPathFor(const QString& vaultFolder);

    explicit LinkInstanceChannel(QString socketPath, QObject* parent = nullptr);
    ~LinkInstanceChannel() override;

    // Becomes the running instance; false when another instance listens already (or the folder
    // is not private to this user). A socket left behind by an instance that ended is replaced.
    bool listen();
    bool isListening() const;
    const QString& socketPath() const { return path_; }

    // A second start: sends `link` to the running instance and waits (blocking, at most
    // `timeoutMs`, including the wait for the instance to listen) for its answer; true when it
    // took the link.
    static bool forward(const QString& socketPath, const QUrl& link, int timeoutMs = 3000);
    // A second start without a link: asks the running instance to show its window; true when
    // it answered.
    static bool askToShow(const QString& socketPath, int timeoutMs = 3000);

signals:
    void linkReceived(const QUrl& link);
    // Another start without a link asked for the window.
    void showRequested();

private:
    void accept();
    void read(QLocalSocket* socket);
    static bool preparePrivateFolder(const QString& folder);
    static bool send(const QString& socketPath, const QByteArray& line, int timeoutMs);

    QString path_;
    QLocalServer* server_ = nullptr;
};

}  // namespace lockmere
