#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace lockmere {

class NativeHostRegistrar;

// Finds the native-messaging host program, collects the extension ids and has the manifest
// written and registered for the browsers; runs at every bridge start.
//
// The host program is looked for only beside the running program (the program's folder, then
// ../browser_extension/native_host): a folder the program happens to be started in is not a
// place whose content it may name as a program for the browsers to run.
class NativeHostRegistration {
public:
    // lockmere_native_host, with ".exe" on Windows.
    static QString hostProgramName();
    // At most this many bytes of `.bridge_ext_ids` are read, and at most this many ids taken.
    static constexpr qint64 kMaxIdsFileBytes = 64 * 1024;
    static constexpr int kMaxExtraIds = 256;

    // `programFolder`: the folder of the running program's resolved executable;
    // `vaultFolder`: where `.bridge_ext_ids` is looked for.
    NativeHostRegistration(QString programFolder, QString vaultFolder, std::shared_ptr<NativeHostRegistrar> registrar);
    // For the running program, its vault folder and this platform's registrar.
    static NativeHostRegistration forThisProgram();

    // The first candidate that exists as a file; none when there is none.
    std::optional<QString> findNativeHostExecutable() const;
    // The built-in extension id, then the ids of `.bridge_ext_ids` in file order: one per line,
    // trimmed; empty lines, lines starting with "#" and lines that are no extension id are
    // skipped. A missing or unreadable file adds nothing.
    QStringList loadExtensionIds() const;
    // True when the host program was found and the manifest written and registered for every
    // browser. Never throws; without a host program nothing is written.
    bool registerNativeHost() const;

private:
    QString programFolder_;
    QString vaultFolder_;
    std::shared_ptr<NativeHostRegistrar> registrar_;
};

}  // namespace lockmere
