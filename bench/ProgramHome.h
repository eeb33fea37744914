#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace lockmere::bench {

// A home of its own for a program the benchmarks start: HOME and the XDG folders lie in one
// temporary folder (0700), so the program finds no settings, vaults or caches of the machine's
// user. The session bus and the runtime folder stay the caller's (the keyring lives there).
class ProgramHome {
public:
    ProgramHome();

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    // Where the program keeps its vaults with this home.
    QString vaultFolder() const;

    // Writes the only vault of the vault folder: `entries` generated logins under `password`,
    // with the default key derivation.
    void writeVault(int entries, const QString& password) const;

    // The environment to start a program in: this home, and `platform` as Qt's platform.
    QProcessEnvironment environment(const QString& platform) const;

private:
    QTemporaryDir dir_;
};

}  // namespace lockmere::bench
