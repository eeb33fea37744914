#pragma once

#include "app/integration/update/UpdateInfo.h"
#include "app/ui/dialogs/AppDialog.h"

#include <qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace lockmere {

class UpdateService;
struct ThemeColors;

// "Update verfügbar": offers an available update with its release notes, downloads and
// verifies the installer with a progress bar, then starts it. A tap beside it does not
// close it, and nothing closes it while the download runs.
class UpdateDialog : public AppDialog {
    Q_OBJECT
public:
    UpdateDialog(UpdateInfo info, std::shared_ptr<UpdateService> service, QWidget* parent);

    bool isDownloading() const { return downloading_; }
    bool isReady() const { return ready_; }
    double progress() const { return progress_; }
    std::optional<QString> errorText() const { return error_; }

    QCoro::Task<void> startDownload();
    QCoro::Task<void> startInstall();

    void reject() override;

private:
    void placeTitleBadge();
    void addVersionTexts(const ThemeColors& colors);
    void addProgressRow();
    void addActions(const ThemeColors& colors);
    void refresh();

    UpdateInfo info_;
    std::shared_ptr<UpdateService> service_;
    bool downloading_ = false;
    bool ready_ = false;
    double progress_ = 0;
    std::optional<QString> error_;
    std::optional<DownloadedInstaller> installer_;

    QWidget* progressRow_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* percent_ = nullptr;
    QLabel* readyLabel_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QPushButton* later_ = nullptr;
    QPushButton* download_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* install_ = nullptr;
};

// Shows the dialog for an available update and completes when it is closed.
QCoro::Task<void> showUpdateDialog(QWidget* context, UpdateInfo info, std::shared_ptr<UpdateService> service);

}  // namespace lockmere
