#pragma once

#include "app/core/errors/Exceptions.h"

#include <QString>

#include <exception>
#include <optional>

namespace lockmere {

// Why an update step failed, for the log line and for tests.
enum class UpdateFailure {
    integrity,    // the installer's digest is missing or differs, or the file changed afterwards
    network,      // no connection, no answer in time, the transfer broke off or was refused
    size,         // a reply or the installer is larger than allowed
    refusedUrl,   // the installer's address is not an HTTPS one
    storage,      // the download folder or the file cannot be written
    unavailable,  // there is nothing to download or the installer is gone
    launch,       // the installer did not start or lies outside the download folder
};

template <>
struct EnumNames<UpdateFailure> {
    static constexpr std::string_view type = "UpdateFailure";
    static constexpr std::array<std::string_view, 7> values{"integrity", "network",     "size",  "refusedUrl",
                                                            "storage",   "unavailable", "launch"};
};

// A failed check, download or installer start. The message is for tests and debugging; the log
// names only the kind, and the update dialog shows its own fixed text for every failure.
class UpdateException : public LockmereException {
public:
    UpdateException(UpdateFailure failure, QString message)
        : LockmereException(std::move(message), kindOf(failure)), failure_(failure) {}

    UpdateFailure failure() const noexcept { return failure_; }
    QString className() const override { return QStringLiteral("UpdateException"); }

    // The kind of any error of an update step: transport failures are `network`, a reply over
    // its limit is `size`; none for errors of other sorts.
    static std::optional<UpdateFailure> failureOf(const std::exception& error);

private:
    static constexpr ErrorKind kindOf(UpdateFailure failure) noexcept {
        switch (failure) {
            case UpdateFailure::integrity:
                return ErrorKind::corrupt;
            case UpdateFailure::network:
                return ErrorKind::network;
            case UpdateFailure::size:
                return ErrorKind::tooLarge;
            case UpdateFailure::refusedUrl:
                return ErrorKind::denied;
            case UpdateFailure::storage:
                return ErrorKind::storage;
            case UpdateFailure::unavailable:
                return ErrorKind::notFound;
            case UpdateFailure::launch:
                break;
        }
        return ErrorKind::unknown;
    }

    UpdateFailure failure_;
};

// The one warning line of a failed update step: "<operation> failed: <type> (<update kind>)",
// e.g. "... failed: UpdateException (integrity)"; other errors as `logFailure` writes them.
void logUpdateFailure(const QString& operation, const std::exception& error);

}  // namespace lockmere
