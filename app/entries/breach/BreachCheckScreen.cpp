/*
 * Builds the breach check page and drives its runs. Starting a run copies the entries that have a
 * password and hands them to a detached coroutine, which looks them up one by one, appends each
 * result, redraws and waits out the pacing. The screen and the coroutine share a signal: once it
 * has fired, the coroutine ends without touching the screen again. Each run gets a new signal and
 * a new checker, so a stopped run that wakes up late cannot disturb its successor. The widgets are
 * set from the run's fields in rebuild(), which must follow each change to them.
 */
#include "app/entries/breach/BreachCheckScreen.h"

#include "app/core/async/Detached.h"
#include "app/entries/EntryFailureText.h"
#include "app/entries/breach/BreachChecker.h"
#include "app/entries/breach/BreachIntroCard.h"
#include "app/entries/breach/BreachResultList.h"
#include "app/entries/otp/CurrentVaultSource.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/strength/PasswordStrength.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <coroutine>

namespace lockmere {

// The one-shot signal of a run: fired by stopping the run or closing the screen. It ends the
// pacing wait at once.
struct BreachCheckScreen::RunSignal {
    bool fired = false;
    std::function<void()> onFire;

    // Works once per run. The callback is moved out before it is called because it clears onFire
    // itself, which would otherwise destroy the function while it is running.
    void fire() {
        if (fired)
            return;
        fired = true;
        if (auto wake = std::exchange(onFire, {}))
            wake();
    }
};

namespace {

// Waits `ms` on `timers` or until the run's signal fires, whichever comes first; resumes from
// the event loop. The timer lives with the waiting coroutine, not with the screen. Copyable:
// GCC 12 may copy an awaiter before suspending on it, so nothing is set up before await_suspend.
template <typename Signal>
class PacingWait {
public:
    PacingWait(Timers& timers, int ms, std::shared_ptr<Signal> signal)
        : timers_(&timers), ms_(ms), signal_(std::move(signal)) {}

    // A fired signal or a pacing of 0 skips the wait altogether, so the coroutine goes on without
    // a turn of the event loop.
    bool await_ready() const noexcept { return signal_->fired || ms_ <= 0; }
    void await_suspend(std::coroutine_handle<> waiting) {
        // The timer and the signal each hold a copy of wake and may both go off. The shared flag
        // lets just the first one through, as resuming the same suspension twice is undefined
        // behaviour.
        auto woken = std::make_shared<bool>(false);
        auto wake = [signal = signal_, woken, waiting] {
            if (*woken)
                return;
            *woken = true;
            // Also breaks a cycle: the signal owns onFire, and onFire holds the signal through its
            // copy of wake.
            signal->onFire = {};
            // Queued, so the coroutine never runs inside fire(), whose caller may be the screen's
            // destructor.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        };
        timer_ = timers_->create(wake);
        // Holds the timer weakly: the awaiter in the coroutine frame owns it, and the signal must
        // not prolong its life.
        signal_->onFire = [wake, timer = std::weak_ptr<Timer>(timer_)] {
            if (auto running = timer.lock())
                running->stop();
            wake();
        };
        timer_->start(std::chrono::milliseconds(ms_));
    }
    void await_resume() const noexcept {}

private:
    Timers* timers_;
    int ms_;
    std::shared_ptr<Signal> signal_;
    std::shared_ptr<Timer> timer_;
};

}  // namespace

QString BreachCheckScreen::idleText() {
    return QStringLiteral("Starte die Prüfung, um zu sehen, ob deine Passwörter in bekannten Datenlecks auftauchen.");
}

BreachCheckScreen::BreachCheckScreen(CurrentVaultSource& vault, BreachCheckSettings settings, QWidget* parent,
                                     Timers& timers)
    : Page(QStringLiteral("Passwort-Prüfung"), parent),
      vault_(&vault),
      settings_(std::move(settings)),
      timers_(timers) {
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 16, 0, 0);
    layout->setSpacing(12);

    auto* top = new QVBoxLayout;
    top->setContentsMargins(16, 0, 16, 0);
    top->setSpacing(12);
    intro_ = new BreachIntroCard([this] { runBreachCheck(); }, [this] { cancelBreachCheck(); }, body);
    intro_->setObjectName(QStringLiteral("breachIntroCard"));
    top->addWidget(intro_);
    progress_ = new QProgressBar(body);
    progress_->setObjectName(QStringLiteral("breachProgress"));
    // The bar counts in thousandths, so it moves finely whatever the number of passwords.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    top->addWidget(progress_);

    errorBox_ = new QFrame(body);
    errorBox_->setObjectName(QStringLiteral("breachErrorBox"));
    errorBox_->setStyleSheet(
        QStringLiteral("#breachErrorBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(cssColor(withOpacity(ThemeColors::of(this).error, 0.10)),
                 cssColor(withOpacity(ThemeColors::of(this).error, 0.40))));
    auto* errorRow = new QHBoxLayout(errorBox_);
    errorRow->setContentsMargins(12, 10, 12, 10);
    errorRow->setSpacing(10);
    auto* errorIcon = new QLabel(errorBox_);
    errorIcon->setPixmap(glyphIcon(icons::error, ThemeColors::of(this).error).pixmap(20, 20));
    errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
    errorLabel_ = new QLabel(errorBox_);
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ThemeColors::of(this).error)));
    errorRow->addWidget(errorLabel_, 1);
    top->addWidget(errorBox_);
    layout->addLayout(top);

    lower_ = new QStackedWidget(body);
    idle_ = new QWidget(lower_);
    idle_->setObjectName(QStringLiteral("breachIdleView"));
    auto* idleLayout = new QVBoxLayout(idle_);
    idleLayout->setContentsMargins(32, 24, 32, 24);
    idleLayout->setSpacing(16);
    idleLayout->addStretch(1);
    // A glyph of the icon font in the muted role, so it follows the theme.
    auto* idleIcon = new QLabel(QString(QChar(icons::shield)), idle_);
    idleIcon->setFont(AppFonts::icon(72));
    idleIcon->setProperty("role", QStringLiteral("muted"));
    idleIcon->setAlignment(Qt::AlignCenter);
    idleLayout->addWidget(idleIcon);
    auto* idleLabel = new QLabel(idleText(), idle_);
    idleLabel->setWordWrap(true);
    idleLabel->setAlignment(Qt::AlignCenter);
    idleLabel->setProperty("role", QStringLiteral("muted"));
    idleLayout->addWidget(idleLabel);
    idleLayout->addStretch(2);
    lower_->addWidget(idle_);
    list_ = new BreachResultList([this] { runBreachCheck(); }, [this](const QString& id) { openEditor(id); }, lower_);
    list_->setObjectName(QStringLiteral("breachResultList"));
    lower_->addWidget(list_);
    layout->addWidget(lower_, 1);

    setBody(body);
    // With no results yet, this first call hides the bar and the error box and selects the idle
    // view.
    rebuild();
}

// Fires the signal before closing the checker. Both wake the coroutine through the event loop
// only, so it finds the run ended when it gets its turn.
BreachCheckScreen::~BreachCheckScreen() {
    cancelled_ = true;
    if (signal_)
        signal_->fire();
    if (checker_)
        checker_->close();
}

QWidget* BreachCheckScreen::lowerArea() const { return lower_->currentWidget(); }

void BreachCheckScreen::runBreachCheck() {
    if (running_)
        return;
    // The entries are taken once: changes to the vault during the run do not change it.
    QList<VaultEntry> entries;
    // Entries without a password are left out here, so the total counts lookups and run() may
    // dereference the password unchecked.
    if (const VaultData* data = vault_ ? vault_->data() : nullptr) {
        for (const VaultEntry& entry : data->entries) {
            if (entry.password && !entry.password->isEmpty())
                entries.append(entry);
        }
    }
    if (entries.isEmpty()) {
        showSnackbar(this, QStringLiteral("Keine Einträge mit Passwörtern gefunden"), 4000);
        return;
    }
    // A closed checker refuses all lookups for good, hence a new one for each run.
    dropChecker();
    checker_ = new BreachChecker(settings_, this, timers_);
    signal_ = std::make_shared<RunSignal>();
    running_ = true;
    cancelled_ = false;
    results_ = QList<BreachResult>{};
    done_ = 0;
    total_ = static_cast<int>(entries.size());
    errorText_.reset();
    rebuild();
    // run() is static and gets its own copies and guarded pointers, because it can outlast the
    // screen. Only the timers are passed by reference.
    runDetached(
        run(QPointer<BreachCheckScreen>(this), signal_, checker_, std::move(entries), settings_.pacingMs, timers_),
        QStringLiteral("BreachCheckScreen"));
}

// Keeps the results found so far, which stay listed in the order they were checked. Aborting the
// request before firing the signal is fine, since the lookup resumes from the event loop, when the
// signal has already fired.
void BreachCheckScreen::cancelBreachCheck() {
    cancelled_ = true;
    running_ = false;
    rebuild();
    dropChecker();
    if (signal_)
        signal_->fire();
}

// Aborts the lookup at once but leaves the deletion to the event loop. The pointer is cleared
// right away, so a second call does nothing.
void BreachCheckScreen::dropChecker() {
    if (!checker_)
        return;
    checker_->close();
    checker_->deleteLater();
    checker_ = nullptr;
}

// Every wait is followed by a call to ended() before self is used, as the screen may have been
// destroyed meanwhile. A new co_await here needs the same check.
QCoro::Task<void> BreachCheckScreen::run(QPointer<BreachCheckScreen> self, std::shared_ptr<RunSignal> signal,
                                         QPointer<BreachChecker> checker, QList<VaultEntry> entries, int pacingMs,
                                         Timers& timers) {
    // The run ends at each of these points once it was stopped or the screen was closed.
    auto ended = [&] { return signal->fired || !self; };
    try {
        for (const VaultEntry& entry : entries) {
            if (ended())
                co_return;
            // Stays -1, the mark of a failed lookup, if the checker is gone. A failed lookup is
            // listed like any other result and does not end the run.
            qint64 count = -1;
            if (checker) {
                QCoro::Task<qint64> lookup = checker->breachCount(*entry.password);
                count = co_await std::move(lookup);
            }
            if (ended())
                co_return;
            const int strength = passwordStrength(*entry.password);
            self->results_->append(BreachResult{entry, count, strength});
            ++self->done_;
            self->rebuild();
            // The pause begins after the answer and also follows the last password. Three
            // passwords at 1600 ms thus take at least 4800 ms, plus the time of the lookups.
            PacingWait<RunSignal> pacing(timers, pacingMs, signal);
            co_await pacing;
            if (ended())
                co_return;
        }
        // Sorted only now, so that rows do not jump about while results come in. The flag passed
        // to rebuild() tells the list that its order has changed.
        sortBreachResults(*self->results_);
        self->running_ = false;
        self->rebuild(true);
    } catch (const std::exception& e) {
        // An error that arrives after a stop is dropped, so no error box appears for a run the
        // user has ended.
        if (ended())
            co_return;
        self->errorText_ = entryFailureText(EntryAction::breachCheck, e);
        self->running_ = false;
        self->rebuild();
    }
}

// Safe to call in any state, including before the first run, when results_ holds nothing.
void BreachCheckScreen::rebuild(bool reordered) {
    const QList<BreachResult> none;
    const QList<BreachResult>& results = results_ ? *results_ : none;
    bool anyFound = false;
    // Only a positive count is a find; 0 means not found and -1 means the lookup failed.
    for (const BreachResult& result : results)
        anyFound = anyFound || result.count > 0;
    intro_->setState(anyFound, running_, done_, total_);
    progress_->setVisible(running_);
    // For example, 3 of 8 gives 3000 / 8 = 375 of 1000. The multiplication is done in 64 bits so
    // that it cannot overflow an int, and a total of 0 is caught before the division.
    progress_->setValue(total_ < 1 ? 0 : static_cast<int>(1000LL * done_ / total_));
    errorBox_->setVisible(errorText_.has_value());
    errorLabel_->setText(errorText_.value_or(QString()));
    list_->setResults(results, running_, reordered);
    // A run stopped (or failed) before its first result leaves an empty list: the idle view
    // invites to start again; the success view would claim a check that did not happen.
    const bool showList = results_ && (!results_->isEmpty() || running_);
    lower_->setCurrentWidget(showList ? static_cast<QWidget*>(list_) : idle_);
}

void BreachCheckScreen::openEditor(const QString& entryId) {
    if (Navigator* navigator = Navigator::of(this))
        navigator->pushNamed(QStringLiteral("/entry/edit"), entryId);
}

}  // namespace lockmere
