#pragma once

#include "app/integration/export/VaultExport.h"

#include <QWidget>

#include <qcorotask.h>

namespace lockmere {

class OptionSheetRow;
class IntegrationVault;

// The bottom-sheet body "Tresor exportieren": the encrypted backup (recommended) and the
// plain-text CSV. A row closes the sheet with its `Choice`.
class ExportFormatSheet : public QWidget {
    Q_OBJECT
public:
    enum Choice { encrypted = 0, csv = 1 };

    explicit ExportFormatSheet(QWidget* parent = nullptr);

    OptionSheetRow* encryptedRow() const { return encrypted_; }
    OptionSheetRow* csvRow() const { return csv_; }

    // Opens the sheet over `context`'s window and runs the chosen export once it has closed.
    static QCoro::Task<void> run(QWidget* context, IntegrationVault* vault, ExportDialogs dialogs);

private:
    OptionSheetRow* encrypted_;
    OptionSheetRow* csv_;
};

}  // namespace lockmere
