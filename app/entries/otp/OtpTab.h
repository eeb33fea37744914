#pragma once

#include "app/core/model/VaultEntry.h"
#include "app/ui/navigation/Page.h"

#include <QList>
#include <QMap>
#include <QPointer>

#include <qcorotask.h>

class QLabel;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

namespace lockmere {

class CurrentVaultSource;
class OtpEntryTile;

// The home tab "OTP": every entry of the current vault with a TOTP configuration, in stored
// order, with its running code. Codes are recomputed every second; the list is rebuilt only when
// the entries with a configuration change (by entry equality), the codes only when one changed.
class OtpTab : public Page {
    Q_OBJECT
public:
    explicit OtpTab(CurrentVaultSource& vault, QWidget* parent = nullptr);

    // Recomputes every code; replaces the code map only when it differs.
    void refreshOtpCodes();
    // Copies the entry's current code (digits only) with the vault's clipboard delay.
    QCoro::Task<void> copyOtpCode(QString entryId, QString title);

    const QMap<QString, QString>& codes() const { return codes_; }
    int rowCount() const { return static_cast<int>(tiles_.size()); }
    OtpEntryTile* tile(int row) const { return tiles_.value(row); }
    QString countText() const;
    bool showsEmptyState() const;
    int listBuilds() const { return listBuilds_; }

    static QString countTextFor(int rows);

private:
    QList<VaultEntry> otpEntries() const;
    void followVault();
    void buildList();

    QPointer<CurrentVaultSource> vault_;
    QList<VaultEntry> entries_;
    QMap<QString, QString> codes_;
    QList<OtpEntryTile*> tiles_;
    QTimer* ticker_;
    QLabel* count_;
    QStackedWidget* stack_;
    QWidget* empty_;
    QWidget* listContent_;
    QVBoxLayout* listLayout_;
    int listBuilds_ = 0;
};

}  // namespace lockmere
