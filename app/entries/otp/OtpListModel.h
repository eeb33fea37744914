#pragma once

#include "app/core/model/TotpConfig.h"
#include "app/core/model/VaultEntry.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

namespace lockmere {

// The rows of the OTP tab: the entries with a TOTP configuration, in stored order. A row keeps
// only what its tile shows and the configuration; its code is computed when it is first asked
// for in a period (painting asks only for rows in view) and kept until the period ends.
class OtpListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        UsernameRole = Qt::UserRole + 1,
        CategoryRole,
        PeriodRole,
        CodeTextRole,  // the code in two halves, or the placeholder
        IdRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // Takes the entries with a configuration from `entries`; resets only when that list differs
    // (by entry equality) from the one shown. Returns whether it reset.
    bool setEntries(const QList<VaultEntry>& entries);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    QString entryId(int row) const;
    QString title(int row) const;
    // The row's current code (digits only), none when its configuration has no code.
    std::optional<QString> code(int row) const;
    // Announces rows `first`..`last` whose code has changed since it was last computed.
    void refreshCodes(int first, int last);

    int resets() const { return resets_; }
    // How many codes were computed so far (tests check that hidden rows cost nothing).
    int computations() const { return computations_; }

    // The code, or the placeholder, split into two halves by a space once it has 4 characters.
    static QString displayText(const std::optional<QString>& code);

private:
    struct Row {
        VaultEntry key;  // id, modification time and favourite flag only: what equality compares
        QString title;
        QString username;
        QString category;
        TotpConfig otp;
        mutable qint64 step = 0;  // the period the cached code belongs to
        mutable bool computed = false;
        mutable std::optional<QString> code;
    };
    static qint64 stepAt(const TotpConfig& otp, qint64 nowMs);
    void compute(const Row& row, qint64 step) const;

    QList<Row> rows_;
    int resets_ = 0;
    mutable int computations_ = 0;
};

}  // namespace lockmere
