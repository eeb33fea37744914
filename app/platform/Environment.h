#pragma once

#include "app/platform/network/CloudConfig.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <utility>
#include <vector>

namespace lockmere {

class AppLifecycle;
class Preferences;
class ProtectedStore;
class StoreReview;
class TrayManager;
class UrlLauncher;
class UserVerification;
class WindowManager;

// Everything the program reaches beyond the objects it was handed: the platform services, the
// wall clock, the backend settings, the vault folder, and the parts the features keep for the
// whole run. The composition root builds one and installs it before anything else runs; the test
// main gives every test a fresh one and drops it afterwards, so nothing a test replaces outlives
// it. It is the program's only replaceable global: the accessors (`Platform::preferences()`,
// `Clock::nowMs()`, `CloudConfig::current()`, ...) read the current one.
//
// An empty field means the real thing, made on first use (as the accessors document).
class Environment {
public:
    Environment() = default;
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    std::shared_ptr<Preferences> preferences;
    std::shared_ptr<ProtectedStore> protectedStore;
    std::shared_ptr<UserVerification> userVerification;
    // None until the main window is up (`PlatformUi::installMainWindow`).
    std::shared_ptr<WindowManager> windowManager;
    std::shared_ptr<TrayManager> trayManager;
    std::shared_ptr<AppLifecycle> lifecycle;
    std::shared_ptr<StoreReview> storeReview;
    std::shared_ptr<UrlLauncher> urlLauncher;
    // The backend settings; none: the development override, else the built-in values.
    std::optional<CloudConfig> cloud;
    // Milliseconds since the epoch; none: the system clock. Timers still use real time.
    std::function<qint64()> clock;
    // The vault folder; empty: `Lockmere` in the user's Documents folder.
    QString vaultFolder;

    // A part a module keeps for the run (its settings, hooks or service), of a type the module
    // owns, made with its default constructor on first use (a type may make that private and
    // befriend `Environment`). Parts are destroyed before the
    // fields, the latest made first (a part made while another was being made outlives it).
    template <class T>
    T& part() {
        const std::type_index key(typeid(T));
        for (const auto& [type, object] : parts_)
            if (type == key)
                return *static_cast<T*>(object.get());
        std::shared_ptr<T> made(new T());  // a type may keep its constructor for its environment
        T& result = *made;
        parts_.emplace_back(key, std::move(made));
        return result;
    }

    // The current environment; a default one until the composition root installs its own.
    static Environment& current();
    // Makes `environment` the current one and hands back the one it replaces (so the caller
    // decides when that one's services go).
    static std::shared_ptr<Environment> install(std::shared_ptr<Environment> environment);

private:
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> parts_;
};

}  // namespace lockmere
