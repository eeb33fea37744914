/*
 * Sends one range request per password and turns the answer into a count, with -1 for any failure.
 * The password is reduced to a hash prefix, which goes into the address, and a suffix, which stays
 * here to be searched for in the answer. A helper owned by the reply gathers the body and enforces
 * the size and time limits by aborting, and a coroutine independent of the checker waits for the
 * end and evaluates it.
 */
#include "app/entries/breach/BreachChecker.h"

#include "app/core/crypto/Wipe.h"
#include "app/entries/breach/BreachRange.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <coroutine>
#include <memory>

namespace lockmere {

namespace {

// Collects one answer and aborts the reply once it passes a limit or the time runs out. Lives
// as a child of the reply, so it goes with it.
class RangeDownload : public QObject {
public:
    RangeDownload(QNetworkReply* reply, int timeoutMs, Timers& timers)
        : QObject(reply), reply_(reply), timeout_(timers.create([this] { stop(); })) {
        connect(reply, &QNetworkReply::metaDataChanged, this, &RangeDownload::checkDeclaredSize);
        connect(reply, &QIODevice::readyRead, this, &RangeDownload::take);
        timeout_->start(std::chrono::milliseconds(timeoutMs));
    }

    bool overLimit() const { return overLimit_; }
    const QByteArray& body() const { return body_; }

    // Reads what is left once the reply finished.
    void finish() {
        if (!overLimit_ && reply_->isOpen())
            take();
    }

private:
    // Turns down an oversized answer before its body is read. The header may be missing or wrong,
    // so take() counts the real bytes as well.
    void checkDeclaredSize() {
        const QVariant declared = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > kRangeMaxBytes) {
            overLimit_ = true;
            stop();
        }
    }

    void take() {
        if (overLimit_)
            return;
        const QByteArray chunk = reply_->readAll();
        lineFeeds_ += chunk.count('\n');
        body_.append(chunk);
        // The number of lines is one more than the line feeds: two feeds separate three lines. A
        // feed at the very end therefore counts as a further, empty line.
        if (body_.size() > kRangeMaxBytes || lineFeeds_ + 1 > kRangeMaxLines) {
            overLimit_ = true;
            body_.clear();
            stop();
        }
    }

    // Aborting finishes the reply with an error, which awaitCount() turns into -1. A reply that
    // has already finished is left alone.
    void stop() {
        if (reply_->isRunning())
            reply_->abort();
    }

    QNetworkReply* reply_;
    std::unique_ptr<Timer> timeout_;
    QByteArray body_;
    qint64 lineFeeds_ = 0;
    bool overLimit_ = false;
};

// Waits until the reply has finished or is gone, and resumes from the event loop, never inside
// the signal that ended it (closing the checker aborts the reply from inside its caller).
// Copyable and stateless until suspended: GCC 12 may copy an awaiter before suspending on it.
struct ReplyFinished {
    QPointer<QNetworkReply> reply;

    bool await_ready() const noexcept { return reply.isNull() || reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        struct Links {
            QMetaObject::Connection finished;
            QMetaObject::Connection destroyed;
        };
        // Both connections are cut on the first signal. Otherwise the destruction of a finished
        // reply would resume the coroutine a second time.
        auto links = std::make_shared<Links>();
        auto resume = [links, waiting] {
            QObject::disconnect(links->finished);
            QObject::disconnect(links->destroyed);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        };
        links->finished = QObject::connect(reply.data(), &QNetworkReply::finished, resume);
        links->destroyed = QObject::connect(reply.data(), &QObject::destroyed, resume);
    }
    void await_resume() const noexcept {}
};

QCoro::Task<qint64> awaitCount(QPointer<QNetworkReply> reply, RangeDownload* download, QString suffix) {
    ReplyFinished finished{reply};
    co_await finished;
    qint64 count = -1;
    // The download is a child of the reply, so its pointer may be used only while the reply
    // exists.
    if (reply) {
        download->finish();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && status == 200 && !download->overLimit())
            count = parseRangeResponse(download->body(), suffix);
        reply->deleteLater();
    }
    // Reached whether or not the reply survived, so the suffix is wiped on both paths.
    wipe(suffix);
    co_return count;
}

QCoro::Task<qint64> failed() { co_return -1; }

}  // namespace

BreachChecker::BreachChecker(BreachCheckSettings settings, QObject* parent, Timers& timers)
    : QObject(parent), settings_(std::move(settings)), timers_(timers), client_(new QNetworkAccessManager(this)) {}

BreachChecker::~BreachChecker() { close(); }

// Not a coroutine itself: the request is already sent when it returns, and awaitCount() receives
// nothing that refers to the checker. A call during a running lookup gives -1 and leaves that
// lookup undisturbed.
QCoro::Task<qint64> BreachChecker::breachCount(QString password) {
    if (closed_ || (inFlight_ && inFlight_->isRunning())) {
        wipe(password);
        return failed();
    }
    RangeKey key;
    try {
        key = rangeKeyOf(password);
    } catch (const std::exception&) {
        wipe(password);
        return failed();
    }
    wipe(password);

    // Trailing slashes are cut so that the path is not joined with a double one: "host//" becomes
    // "host/range/" and the prefix.
    QString base = settings_.baseAddress;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QNetworkRequest request(QUrl(base + QStringLiteral("/range/") + key.prefix));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Lockmere-PasswordManager"));
    QNetworkReply* reply = client_->get(request);
    inFlight_ = reply;
    auto* download = new RangeDownload(reply, settings_.requestTimeoutMs, timers_);
    return awaitCount(QPointer<QNetworkReply>(reply), download, std::move(key.suffix));
}

// The flag is set before the abort, so code that the abort calls directly cannot start a new
// lookup. Repeated calls are harmless, and the destructor makes one too.
void BreachChecker::close() {
    closed_ = true;
    if (inFlight_ && inFlight_->isRunning())
        inFlight_->abort();
}

}  // namespace lockmere
