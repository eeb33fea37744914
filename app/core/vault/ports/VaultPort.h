#pragma once

#include "app/core/vault/VaultEvents.h"

#include <QPointer>

namespace lockmere {

// The part every port of the vault core shares: its announcements, which also tell whether the
// vault core behind the port still exists.
class VaultPort {
public:
    virtual ~VaultPort() = default;
    virtual VaultEvents& events() = 0;

protected:
    VaultPort() = default;
    VaultPort(const VaultPort&) = default;
    VaultPort& operator=(const VaultPort&) = default;
};

// A port held across waits: null once the vault core behind it is gone (as `QPointer` is for a
// QObject).
template <typename Port>
class VaultRef {
public:
    VaultRef() = default;
    VaultRef(Port* port) : alive_(port ? &port->events() : nullptr), port_(port) {}  // NOLINT: as QPointer
    VaultRef(Port& port) : VaultRef(&port) {}                                        // NOLINT: as QPointer

    Port* get() const { return alive_ ? port_ : nullptr; }
    Port* data() const { return get(); }
    Port* operator->() const { return get(); }
    Port& operator*() const { return *get(); }
    operator Port*() const { return get(); }  // NOLINT: as QPointer

private:
    QPointer<VaultEvents> alive_;
    Port* port_ = nullptr;
};

}  // namespace lockmere
