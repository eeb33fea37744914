#pragma once

#include "app/entries/breach/BreachCheckSettings.h"
#include "app/entries/breach/BreachResult.h"
#include "app/platform/time/Timers.h"
#include "app/ui/navigation/Page.h"

#include <QList>
#include <QPointer>

#include <qcorotask.h>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QStackedWidget;

namespace lockmere {

class BreachChecker;
class BreachIntroCard;
class BreachResultList;
class CurrentVaultSource;

// The route "/breach-check": checks every password of the current vault against the
// password-range service, one request per pacing interval, with live progress, a stop button
// and a sorted list of results at the end. Nothing of a run is stored.
class BreachCheckScreen : public Page {
    Q_OBJECT
public:
    // The pacing and the request time limit run on `timers`, which must outlive every run.
    explicit BreachCheckScreen(CurrentVaultSource& vault, BreachCheckSettings settings = {}, QWidget* parent = nullptr,
                               Timers& timers = Timers::system());
    // Closing the screen stops a run: its request is aborted and it ends at its next check
    // point without touching the screen.
    ~BreachCheckScreen() override;

    void runBreachCheck();
    void cancelBreachCheck();

    bool isRunning() const { return running_; }
    bool isCancelled() const { return cancelled_; }
    const std::optional<QList<BreachResult>>& results() const { return results_; }
    int done() const { return done_; }
    int total() const { return total_; }
    const std::optional<QString>& errorText() const { return errorText_; }

    QWidget* lowerArea() const;

    static QString idleText();

private:
    struct RunSignal;
    static QCoro::Task<void> run(QPointer<BreachCheckScreen> self, std::shared_ptr<RunSignal> signal,
                                 QPointer<BreachChecker> checker, QList<VaultEntry> entries, int pacingMs,
                                 Timers& timers);
    void dropChecker();
    void rebuild(bool reordered = false);
    void openEditor(const QString& entryId);

    QPointer<CurrentVaultSource> vault_;
    BreachCheckSettings settings_;
    Timers& timers_;

    bool running_ = false;
    bool cancelled_ = false;
    std::optional<QList<BreachResult>> results_;
    int done_ = 0;
    int total_ = 0;
    std::optional<QString> errorText_;
    QPointer<BreachChecker> checker_;
    std::shared_ptr<RunSignal> signal_;

    BreachIntroCard* intro_;
    QProgressBar* progress_;
    QWidget* errorBox_;
    QLabel* errorLabel_;
    QStackedWidget* lower_;
    QWidget* idle_;
    BreachResultList* list_;
};

}  // namespace lockmere
