#pragma once

#include <QString>

#include <qcorotask.h>

#include <memory>
#include <optional>

namespace lockmere {

// The system clipboard for plain text. Reads and writes may fail (exceptions).
class ClipboardBackend {
public:
    virtual ~ClipboardBackend() = default;
    // `secret` marks the text for clipboard managers as not to be kept in their history.
    virtual QCoro::Task<void> writeText(QString text, bool secret) = 0;
    // The plain text on the clipboard, or none when it holds no text.
    virtual QCoro::Task<std::optional<QString>> readText() = 0;
};

// The application's clipboard (QClipboard).
class SystemClipboardBackend final : public ClipboardBackend {
public:
    QCoro::Task<void> writeText(QString text, bool secret) override;
    QCoro::Task<std::optional<QString>> readText() override;
};

}  // namespace lockmere
