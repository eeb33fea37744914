#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace lockmere {

// Keeps the text of secret fields (passwords, recovery words, codes) out of the X primary
// selection, which any program reads with a middle click. A text field puts its selected
// text there itself, on the mouse release or the key that selected it; when the focused field
// is a protected one, the guard takes it back at once, before the event loop could hand it
// to another program: the selection this program held before is put back, otherwise it is
// emptied. Platforms without a primary selection are left alone.
class SecretSelection {
public:
    // Marks a text field (QLineEdit, QPlainTextEdit, ...) as secret, for as long as it lives.
    static void protect(QWidget* field);
    static bool isProtected(const QWidget* widget);

    // The primary selection as the guard sees it (the system clipboard's by default).
    struct Port {
        std::function<bool()> owned;  // this program holds the selection
        std::function<QString()> text;
        std::function<void(const QString&)> setText;
        std::function<void()> clear;
    };
    // The guard's state, a part of the environment.
    struct State {
        // Tests: another selection (the offscreen platform has none); none: the system's.
        std::optional<Port> port;
        bool restoring = false;
        // The last selection this program made from a field that is not secret, to put back.
        std::optional<QString> ownBefore;
    };

    // The selection changed: runs on the system clipboard's signal; tests call it for their port.
    static void selectionChanged();
};

}  // namespace lockmere
