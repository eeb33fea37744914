#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace lockmere {

class Navigator;
class VaultService;

// What a lock must not leave behind. The start gate swaps the home shell for the unlock screen,
// but pages pushed above the gate, bottom sheets, dialogs and pop-ups would stay on top of it,
// some with a revealed password. When the vault service leaves the unlocked-with-data state for
// a state the unlock screen stands for (lockAll from the idle timer, hiding, minimising, the
// suspend message or the bridge; locking the current vault; a failed switch), this empties every
// text those screens hold, closes them and leaves the navigator at the gate; after the next
// unlock the user starts from the home shell. Passing through `loading` (a vault switch) is no
// lock.
class LockReset : public QObject {
    Q_OBJECT
public:
    LockReset(VaultService& vault, QWidget* root, Navigator* navigator, QObject* parent = nullptr);

    // Closes and empties everything above the start gate and the home shell's own fields.
    void reset();

private:
    void onVaultChanged();

    QPointer<VaultService> vault_;
    QPointer<QWidget> root_;
    QPointer<Navigator> navigator_;
    bool open_ = false;
};

}  // namespace lockmere
