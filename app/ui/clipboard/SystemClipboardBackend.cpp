/*
 * Puts text on the system clipboard through Qt and reads it back. Both operations are coroutines
 * without a wait inside, so the clipboard work is done before the caller gets its task. If Qt has
 * no clipboard, the exception is kept in the task and reaches whoever awaits it.
 */
#include "app/ui/clipboard/ClipboardBackend.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <stdexcept>

namespace lockmere {

namespace {

QClipboard& clipboard() {
    QClipboard* board = QGuiApplication::clipboard();
    if (!board)
        throw std::runtime_error("no clipboard");
    return *board;
}

// Hints that keep clipboard managers from storing a secret in their history.
void addSecretHints(QMimeData* data) {
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
#ifdef Q_OS_WIN
    // Each of these formats carries a four-byte number, so four zero bytes are needed.
    const QByteArray zero(4, '\0');  // DWORD 0
    data->setData(
        QStringLiteral("application/x-qt-windows-mime;value=\"ExcludeClipboardContentFromMonitorProcessing\""), zero);
    data->setData(QStringLiteral("application/x-qt-windows-mime;value=\"CanIncludeInClipboardHistory\""), zero);
    data->setData(QStringLiteral("application/x-qt-windows-mime;value=\"CanUploadToCloudClipboard\""), zero);
#endif
}

}  // namespace

QCoro::Task<void> SystemClipboardBackend::writeText(QString text, bool secret) {
    auto* data = new QMimeData;
    data->setText(text);
    if (secret)
        addSecretHints(data);
    // The clipboard takes ownership of the data here, so text and hints must be complete before
    // this call.
    clipboard().setMimeData(data);
    co_return;
}

QCoro::Task<std::optional<QString>> SystemClipboardBackend::readText() {
    const QMimeData* data = clipboard().mimeData();
    if (!data || !data->hasText())
        co_return std::nullopt;
    co_return data->text();
}

}  // namespace lockmere
