/*
 * Drives the update dialog as a small state machine over `downloading_`, `ready_`, `progress_` and
 * `error_`: the two coroutines change these fields and then call refresh(), which derives the
 * visible widgets from them. A finished download stores the installer that startInstall() later
 * hands to the service. The dialog can be destroyed while either coroutine is suspended, so both
 * hold a QPointer to it and their own reference to the service, and test the pointer before they
 * touch a member again.
 */
#include "app/integration/update/UpdateDialog.h"

#include "app/core/async/Detached.h"
#include "app/integration/IntegrationFailureText.h"
#include "app/integration/update/UpdateException.h"
#include "app/integration/update/UpdateService.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace lockmere {

namespace {

namespace glyphs {
inline constexpr char16_t update = 0xe923;
inline constexpr char16_t download = 0xe2c4;
inline constexpr char16_t start = 0xe037;
inline constexpr char16_t folderOpen = 0xe2c8;
}  // namespace glyphs

QLabel* label(const QString& text, QWidget* parent, const QString& name) {
    auto* result = new QLabel(text, parent);
    result->setObjectName(name);
    result->setWordWrap(true);
    return result;
}

}  // namespace

UpdateDialog::UpdateDialog(UpdateInfo info, std::shared_ptr<UpdateService> service, QWidget* parent)
    : AppDialog(parent, QStringLiteral("Update verfügbar")), info_(std::move(info)), service_(std::move(service)) {
    setObjectName(QStringLiteral("UpdateDialog"));

    placeTitleBadge();
    const ThemeColors& colors = ThemeColors::of(parent);
    addVersionTexts(colors);
    addProgressRow();
    readyLabel_ =
        label(QStringLiteral("Download abgeschlossen — Installer bereit."), this, QStringLiteral("updateReady"));
    readyLabel_->setProperty("role", QStringLiteral("accent"));
    setBody(readyLabel_);
    errorLabel_ = label(QString(), this, QStringLiteral("updateError"));
    errorLabel_->setProperty("role", QStringLiteral("error"));
    setBody(errorLabel_);

    addActions(colors);
    // Must come last: refresh() writes to the progress row, both labels and all four buttons,
    // which are null until the calls above have created them.
    refresh();
}

// The update symbol on a tinted rounded square in front of the title.
void UpdateDialog::placeTitleBadge() {
    auto* badge = new QLabel(QString(QChar(glyphs::update)), titleLabel()->parentWidget());
    badge->setObjectName(QStringLiteral("updateBadge"));
    badge->setFont(AppFonts::icon(22));
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 10px;")
            .arg(cssColor(ThemeColors::of(this).primary), cssColor(withOpacity(ThemeColors::of(this).primary, 0.15))));
    // Puts badge and title side by side where the title alone stood. The index is read before the
    // title is removed, since afterwards the layout no longer knows it. The cast requires the
    // title's parent to have a QVBoxLayout.
    auto* heading = new QHBoxLayout;
    heading->setSpacing(12);
    auto* surfaceLayout = static_cast<QVBoxLayout*>(titleLabel()->parentWidget()->layout());
    const int index = surfaceLayout->indexOf(titleLabel());
    surfaceLayout->removeWidget(titleLabel());
    heading->addWidget(badge);
    heading->addWidget(titleLabel(), 1);
    surfaceLayout->insertLayout(index, heading);
}

void UpdateDialog::addVersionTexts(const ThemeColors& colors) {
    auto* latest = label(QStringLiteral("Version %1 ist verfügbar.").arg(info_.latestVersion), this,
                         QStringLiteral("updateLatest"));
    latest->setFont(AppFonts::text(15, QFont::DemiBold));
    setBody(latest);
    auto* current =
        label(QStringLiteral("Aktuelle Version: %1").arg(info_.currentVersion), this, QStringLiteral("updateCurrent"));
    current->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.secondaryText)));
    setBody(current);
    if (!info_.releaseNotes.isEmpty()) {
        auto* notes = label(info_.releaseNotes, this, QStringLiteral("updateNotes"));
        // Plain text keeps Qt from detecting and rendering markup in notes that come from the
        // server.
        notes->setTextFormat(Qt::PlainText);
        setBody(notes);
    }
}

void UpdateDialog::addProgressRow() {
    progressRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(progressRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    bar_ = new QProgressBar(progressRow_);
    // A thousand steps let the bar move in tenths of a percent, finer than the number shown beside
    // it.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    percent_ = new QLabel(progressRow_);
    percent_->setObjectName(QStringLiteral("updatePercent"));
    row->addWidget(bar_, 1);
    row->addWidget(percent_);
    setBody(progressRow_);
}

// "Später", "Herunterladen", "Abbrechen" and the installer's button; refresh() shows those that fit.
void UpdateDialog::addActions(const ThemeColors& colors) {
    later_ = addAction(QStringLiteral("Später"), QDialog::Rejected);
    later_->setObjectName(QStringLiteral("updateLaterButton"));
    download_ = new QPushButton(glyphIcon(glyphs::download, colors.onPrimary), QStringLiteral("Herunterladen"));
    download_->setObjectName(QStringLiteral("updateDownloadButton"));
    addActionButton(download_);
    // A slot cannot await the coroutine, so it is run detached under a name for its operation.
    connect(download_, &QPushButton::clicked, this,
            [this] { runDetached(startDownload(), QStringLiteral("[UpdateDialog] download")); });
    cancel_ = addAction(QStringLiteral("Abbrechen"), QDialog::Rejected);
    cancel_->setObjectName(QStringLiteral("updateCancelButton"));
    // Where the installer cannot run here, the download is handed over in its folder.
    const bool exits = service_ && service_->launchExits();
    // Without a service `exits` is false, so the button gets the folder icon and text; a click
    // then does nothing, because startInstall() returns at once.
    install_ = new QPushButton(
        glyphIcon(exits ? glyphs::start : glyphs::folderOpen, colors.onPrimary),
        exits ? QStringLiteral("Jetzt installieren (App wird beendet)") : QStringLiteral("Download-Ordner öffnen"));
    install_->setObjectName(QStringLiteral("updateInstallButton"));
    // Its text is too long for the action row next to "Abbrechen": it gets the full width.
    install_->setAutoDefault(false);
    install_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setBody(install_);
    connect(install_, &QPushButton::clicked, this,
            [this] { runDetached(startInstall(), QStringLiteral("[UpdateDialog] install")); });
    for (QPushButton* button : {later_, download_, cancel_, install_})
        button->setCursor(Qt::PointingHandCursor);
}

// QDialog sends Escape and close requests through here as well as the rejecting buttons, so this
// one test keeps the dialog open during a download.
void UpdateDialog::reject() {
    if (!downloading_)
        AppDialog::reject();
}

// Idle shows "Später" and "Herunterladen", a running download shows the progress row and no
// button, and a finished one shows "Abbrechen" and the installer's button. The error is
// independent of these states and can appear beside the buttons of either resting state.
void UpdateDialog::refresh() {
    progressRow_->setVisible(downloading_);
    // A progress of 0.456 sets the bar to 456 and the text to "46 %".
    bar_->setValue(static_cast<int>(std::lround(progress_ * 1000)));
    percent_->setText(QString::number(std::lround(progress_ * 100)) + QStringLiteral(" %"));
    readyLabel_->setVisible(ready_);
    errorLabel_->setVisible(error_.has_value());
    errorLabel_->setText(error_ ? QStringLiteral("Fehler: ") + *error_ : QString());
    later_->setVisible(!downloading_ && !ready_);
    download_->setVisible(!downloading_ && !ready_);
    cancel_->setVisible(ready_ && !downloading_);
    install_->setVisible(ready_ && !downloading_);
    // The size is left alone while the dialog is hidden, as during construction; once shown, it
    // follows the rows that appear and vanish.
    if (isVisible())
        adjustSize();
}

// Does nothing while a download runs or after one has succeeded, so a repeated click cannot start
// a second transfer. After a failure it may be called again and clears the old error first.
QCoro::Task<void> UpdateDialog::startDownload() {
    if (downloading_ || ready_ || !service_)
        co_return;
    QPointer<UpdateDialog> self(this);
    const std::shared_ptr<UpdateService> service = service_;
    downloading_ = true;
    error_.reset();
    progress_ = 0;
    refresh();
    try {
        // The service can report progress after the dialog is gone, so the callback holds the
        // QPointer instead of `this`.
        std::function<void(double)> onProgress = [self](double value) {
            if (!self)
                return;
            self->progress_ = value;
            self->refresh();
        };
        // `info_` is passed by value, so the transfer keeps its own copy even if the dialog is
        // destroyed meanwhile.
        QCoro::Task<DownloadedInstaller> download = service->downloadInstaller(info_, std::move(onProgress));
        DownloadedInstaller file = co_await std::move(download);
        if (!self)
            co_return;
        installer_ = std::move(file);
        downloading_ = false;
        ready_ = true;
    } catch (const std::exception& e) {
        // Logged before the pointer test, so a failure leaves its line even when no dialog remains
        // to show it.
        logUpdateFailure(QStringLiteral("[UpdateDialog] download"), e);
        if (!self)
            co_return;
        // `ready_` is still false here, so refresh() brings "Herunterladen" back next to the error
        // and the user can retry.
        downloading_ = false;
        error_ = integrationFailureText(IntegrationAction::updateDownload, e);
    }
    refresh();
}

// Needs the installer of a finished download. Success changes no state: where the program does not
// exit, the dialog stays open with its button and can hand the file over again.
QCoro::Task<void> UpdateDialog::startInstall() {
    if (!installer_ || !service_)
        co_return;
    QPointer<UpdateDialog> self(this);
    const std::shared_ptr<UpdateService> service = service_;
    try {
        QCoro::Task<void> launch = service->launchInstallerAndExit(*installer_);
        co_await std::move(launch);
    } catch (const std::exception& e) {
        logUpdateFailure(QStringLiteral("[UpdateDialog] installer start"), e);
        if (!self)
            co_return;
        // `ready_` stays true, so the start can be repeated without a new download.
        error_ = integrationFailureText(IntegrationAction::updateInstall, e);
        refresh();
    }
}

QCoro::Task<void> showUpdateDialog(QWidget* context, UpdateInfo info, std::shared_ptr<UpdateService> service) {
    if (!context || !info.available)
        co_return;
    // The parent is the top-level window of `context`, so any widget inside the window can be
    // passed.
    QPointer<UpdateDialog> dialog = new UpdateDialog(std::move(info), std::move(service), context->window());
    // Closing also deletes the dialog; otherwise it would stay behind hidden, as nothing here
    // deletes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> closed = openDialog(dialog);
    co_await std::move(closed);
}

}  // namespace lockmere
