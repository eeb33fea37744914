/*
 * Shows one vault entry and runs the actions on it: copying values, opening links, toggling the
 * favourite and deleting with undo. The screen keeps a snapshot of the entry in shown_; a change
 * signal from the source fetches it anew and, if it differs, rebuilds the whole body from
 * detailSections(). Two pieces of state outlive a rebuild, the label last copied and the current
 * one-time code, and both are handed to the new widgets. The actions are coroutines started
 * detached, so whatever they touch after a suspension is held by QPointer or by value and checked
 * again.
 */
#include "app/entries/detail/EntryDetailScreen.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/FailureLog.h"
#include "app/entries/EntriesLog.h"
#include "app/entries/detail/CopyableFieldRow.h"
#include "app/entries/detail/CustomFieldDetailRow.h"
#include "app/entries/detail/DeleteEntryConfirmDialog.h"
#include "app/entries/otp/EntryOtpCodeView.h"
#include "app/entries/otp/OtpCodeException.h"
#include "app/entries/otp/Totp.h"
#include "app/entries/password/PasswordAgeBadge.h"
#include "app/entries/password/PasswordDisplayRow.h"
#include "app/entries/source/EntrySource.h"
#include "app/entries/widgets/CategoryIcon.h"
#include "app/platform/ui/UrlLauncher.h"
#include "app/ui/clipboard/ClipboardService.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/AppBar.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/review/ReviewPromptService.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/Chip.h"
#include "app/ui/widgets/ElidedLabel.h"
#include "app/ui/widgets/FlowLayout.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/MaxWidthBody.h"
#include "app/ui/widgets/PageScrollArea.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lockmere {

namespace {

// Used as the page title until an entry has been found, and again once it is gone.
const QString kNotFoundTitle = QStringLiteral("Eintrag");

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("secondary"));
    label->setFont(AppFonts::text(13, QFont::Medium));
    return label;
}

// One footer line: the label on the left, the value on the right in one line.
QWidget* footerRow(const QString& label, const QString& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* name = new QLabel(label, row);
    name->setProperty("role", QStringLiteral("muted"));
    name->setFont(AppFonts::text(12));
    layout->addWidget(name);
    auto* text = new ElidedLabel(value, row);
    text->setProperty("role", QStringLiteral("muted"));
    text->setFont(AppFonts::text(12));
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The stretch gives the value the remaining width, so a long ID is elided there instead of
    // widening the page.
    layout->addWidget(text, 1);
    return row;
}

QCoro::Task<void> countReviewAction() { co_await ReviewPromptService::recordReviewAction(); }

}  // namespace

// The app bar buttons and the scroll area must exist before rebuild() runs, since it shows, hides
// and fills them. The change signal is connected after the first build, and the one-time code is
// computed last because it goes into the view that rebuild() created.
EntryDetailScreen::EntryDetailScreen(EntrySource* source, QString entryId, QWidget* parent, Timers& timers)
    : Page(kNotFoundTitle, parent),
      source_(source),
      entryId_(std::move(entryId)),
      timers_(timers),
      copiedTimer_(timers.create([this] {
          // Ends the check mark: the label is forgotten first, then the rows compare against
          // nothing and reset.
          copiedLabel_.reset();
          applyCopiedLabel();
      })) {
    setObjectName(QStringLiteral("entryDetailScreen"));

    favorite_ = new IconActionButton(icons::starBorder, QString(), [this] {
        runDetached(toggleFavorite(), QStringLiteral("EntryDetailScreen: favourite"));
    });
    favorite_->setObjectName(QStringLiteral("entryDetailFavorite"));
    edit_ = new IconActionButton(icons::edit, QStringLiteral("Bearbeiten"), [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->pushNamed(QStringLiteral("/entry/edit"), entryId_);
    });
    edit_->setObjectName(QStringLiteral("entryDetailEdit"));
    menu_ = new IconActionButton(icons::moreVert, QString(), [this] { showDeleteMenu(); });
    menu_->setObjectName(QStringLiteral("entryDetailMenu"));
    appBar()->addAction(favorite_);
    appBar()->addAction(edit_);
    appBar()->addAction(menu_);

    scroll_ = newPageScrollArea(this);
    setBody(scroll_);

    shown_ = source_ ? source_->findEntry(entryId_) : std::nullopt;
    rebuild();
    if (source_)
        connect(source_, &EntrySource::changed, this, &EntryDetailScreen::onSourceChanged);

    // The ticker runs only for an entry that had a TOTP configuration when the screen opened.
    if (shown_ && shown_->otp) {
        refreshEntryOtpCode();
        otpTicker_ = timers.create([this] { refreshEntryOtpCode(); }, true);
        otpTicker_->start(std::chrono::seconds(1));
    }
}

// Both timer callbacks capture this, so they are stopped before the members go away.
EntryDetailScreen::~EntryDetailScreen() {
    if (otpTicker_)
        otpTicker_->stop();
    copiedTimer_->stop();
}

bool EntryDetailScreen::isOtpTicking() const { return otpTicker_ && otpTicker_->isActive(); }

// Tells whether messages, navigation and code updates still make sense for this page. Without a
// Navigator around it the screen counts as shown.
bool EntryDetailScreen::isStillShown() const {
    const Navigator* navigator = Navigator::of(this);
    return navigator ? navigator->isShown(this) : true;
}

void EntryDetailScreen::onSourceChanged() {
    const std::optional<VaultEntry> found = source_ ? source_->findEntry(entryId_) : std::nullopt;
    // True when both are absent, or both are present and equal. The signal may concern another
    // entry, and skipping the rebuild then keeps the existing body widgets.
    const bool same = found.has_value() == shown_.has_value() && (!found || *found == *shown_);
    if (same)
        return;
    shown_ = found;
    rebuild();
}

// Replaces the body to match shown_. The raw pointers to the old rows and views are cleared first,
// because QScrollArea::setWidget deletes the previous widget and they would dangle. Buttons in the
// app bar survive and are only adjusted.
void EntryDetailScreen::rebuild() {
    copyRows_.clear();
    customRows_.clear();
    otpView_ = nullptr;
    passwordRow_ = nullptr;
    // None of the three actions has anything to work on without an entry.
    favorite_->setVisible(shown_.has_value());
    edit_->setVisible(shown_.has_value());
    menu_->setVisible(shown_.has_value());

    if (!shown_) {
        sections_.clear();
        appBar()->setTitle(kNotFoundTitle);
        auto* notFound = new QLabel(QStringLiteral("Eintrag nicht gefunden"));
        notFound->setAlignment(Qt::AlignCenter);
        notFound->setProperty("role", QStringLiteral("secondary"));
        scroll_->setWidget(notFound);
        return;
    }

    const VaultEntry& entry = *shown_;
    appBar()->setTitle(entry.title);
    favorite_->setGlyph(entry.favorite ? icons::star : icons::starBorder);
    // No colour is passed for an entry that is not a favourite, which drops the colour set by an
    // earlier rebuild.
    favorite_->setColor(entry.favorite ? std::optional<QColor>(ThemeColors::of(this).warning) : std::nullopt);
    const QString favoriteText =
        entry.favorite ? QStringLiteral("Aus Favoriten entfernen") : QStringLiteral("Zu Favoriten hinzufügen");
    favorite_->setToolTip(favoriteText);
    favorite_->setAccessibleName(favoriteText);
    sections_ = detailSections(entry);
    scroll_->setWidget(new MaxWidthBody(buildBody(entry)));
    // The rows are new and unmarked; if a copy is still being shown as done, its mark is restored
    // here.
    applyCopiedLabel();
}

QWidget* EntryDetailScreen::buildBody(const VaultEntry& entry) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(16);
    // The order comes from detailSections() alone. It lists a section only if its value is set,
    // which is why the cases can dereference username, email and website directly.
    for (DetailSection section : sections_) {
        switch (section) {
            case DetailSection::header:
                layout->addWidget(buildHeaderSection(entry, content));
                break;
            case DetailSection::tags:
                layout->addWidget(buildTagsSection(entry, content));
                break;
            case DetailSection::username:
                addCopyRow(layout, QStringLiteral("Benutzername"), *entry.username, icons::person);
                break;
            case DetailSection::email:
                addCopyRow(layout, QStringLiteral("E-Mail"), *entry.email, icons::email);
                break;
            case DetailSection::password:
                layout->addWidget(buildPasswordSection(entry, content));
                break;
            case DetailSection::website:
                addCopyRow(layout, QStringLiteral("Webseite"), *entry.website, icons::language);
                break;
            case DetailSection::otp:
                addOtpSection(layout, entry, content);
                break;
            case DetailSection::notes:
                addNotesSection(layout, entry, content);
                break;
            case DetailSection::customFields:
                addCustomFieldsSection(layout, entry, content);
                break;
            case DetailSection::footer:
                layout->addWidget(buildFooterSection(entry, content));
                break;
        }
    }
    layout->addStretch(1);
    return content;
}

// Adds a row whose button copies the given value. Value and label are captured by copy, since the
// entry they came from is replaced when shown_ changes. The row has no parent yet; adding it to
// the installed layout gives it one.
void EntryDetailScreen::addCopyRow(QVBoxLayout* layout, const QString& label, const QString& value, char16_t icon) {
    auto* row = new CopyableFieldRow(label, value, icon, [this, value, label] {
        runDetached(
            [](QPointer<EntryDetailScreen> self, QString v, QString l) -> QCoro::Task<void> {
                if (self)
                    co_await self->copyFieldValue(v, l);
            }(this, value, label),
            QStringLiteral("EntryDetailScreen: copy"));
    });
    copyRows_.append(row);
    layout->addWidget(row);
}

QWidget* EntryDetailScreen::buildHeaderSection(const VaultEntry& entry, QWidget* content) {
    auto* header = new QWidget(content);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // "Sonstiges" serves only to pick an icon for an entry without a category; no chip appears for
    // it below.
    auto* icon = new QLabel(QString(QChar(categoryIcon(entry.category.value_or(QStringLiteral("Sonstiges"))))), header);
    icon->setFont(AppFonts::icon(36));
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ThemeColors::of(this).primary)));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* title = new QLabel(entry.title, header);
    // Titles are user text and are shown literally, not interpreted as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(AppFonts::text(22, QFont::DemiBold));
    column->addWidget(title);
    if (entry.category) {
        auto* chip = new Chip(*entry.category, 0, header);
        chip->setCompact(true);
        // The chip triggers nothing here, so it stays out of the tab order.
        chip->setFocusPolicy(Qt::NoFocus);
        column->addWidget(chip, 0, Qt::AlignLeft);
    }
    row->addLayout(column, 1);
    return header;
}

QWidget* EntryDetailScreen::buildTagsSection(const VaultEntry& entry, QWidget* content) {
    auto* tags = new QWidget(content);
    auto* flow = new FlowLayout(tags, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& tag : entry.tags) {
        auto* chip = new Chip(tag, icons::label, tags);
        chip->setFocusPolicy(Qt::NoFocus);
        flow->addWidget(chip);
    }
    return tags;
}

QWidget* EntryDetailScreen::buildPasswordSection(const VaultEntry& entry, QWidget* content) {
    auto* block = new QWidget(content);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(caption(QStringLiteral("Passwort"), block));
    const QString password = entry.password.value_or(QString());
    QPointer<EntryDetailScreen> self(this);
    // Unlike the copy rows, this one gets the outcome back as a bool and is not touched by
    // applyCopiedLabel(). If the screen is gone the answer is false and nothing is copied.
    passwordRow_ = new PasswordDisplayRow(
        entry.password, true,
        [self, password]() -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            co_return co_await self->copyFieldValue(password, QStringLiteral("Passwort"));
        },
        nullptr, timers_);
    column->addWidget(passwordRow_);
    column->addWidget(new PasswordAgeBadge(entry, block));
    return block;
}

void EntryDetailScreen::addOtpSection(QVBoxLayout* layout, const VaultEntry& entry, QWidget* content) {
    layout->addWidget(caption(QStringLiteral("Einmalpasswort (TOTP)"), content));
    otpView_ = new EntryOtpCodeView(
        entry.otp->period,
        [this] {
            runDetached(
                [](QPointer<EntryDetailScreen> self) -> QCoro::Task<void> {
                    // Reads the code at the moment of the press, so a view built minutes ago still
                    // copies the code now on display.
                    if (self)
                        co_await self->copyFieldValue(self->currentCode_, QStringLiteral("OTP-Code"));
                }(this),
                QStringLiteral("EntryDetailScreen: copy code"));
        },
        nullptr, timers_);
    // A rebuilt view needs the known code right away, because refreshEntryOtpCode() returns early
    // as long as the code has not changed.
    otpView_->setCode(currentCode_);
    layout->addWidget(otpView_);
}

void EntryDetailScreen::addNotesSection(QVBoxLayout* layout, const VaultEntry& entry, QWidget* content) {
    layout->addWidget(caption(QStringLiteral("Notizen"), content));
    auto* box = new QFrame(content);
    box->setProperty("card", true);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(14, 12, 14, 12);
    auto* notes = new QLabel(*entry.notes, box);
    // detailSections() lists notes only when they are set and not empty, so the dereference holds.
    notes->setTextFormat(Qt::PlainText);
    notes->setWordWrap(true);
    notes->setFont(AppFonts::text(14));
    notes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inner->addWidget(notes);
    layout->addWidget(box);
}

void EntryDetailScreen::addCustomFieldsSection(QVBoxLayout* layout, const VaultEntry& entry, QWidget* content) {
    layout->addWidget(caption(QStringLiteral("Eigene Felder"), content));
    for (const CustomField& field : entry.customFields) {
        QPointer<EntryDetailScreen> self(this);
        // Each row's callbacks own a copy of the field, independent of the entry being looped
        // over. Copying takes the real value, also for a hidden field whose row shows bullets.
        auto* row = new CustomFieldDetailRow(
            field,
            [self, field] {
                runDetached(
                    [](QPointer<EntryDetailScreen> screen, CustomField f) -> QCoro::Task<void> {
                        if (screen)
                            co_await screen->copyFieldValue(f.value, f.label);
                    }(self, field),
                    QStringLiteral("EntryDetailScreen: copy field"));
            },
            [self, field] {
                if (self)
                    runDetached(self->openCustomFieldLink(field), QStringLiteral("EntryDetailScreen: open"));
            },
            content);
        customRows_.append(row);
        layout->addWidget(row);
    }
}

QWidget* EntryDetailScreen::buildFooterSection(const VaultEntry& entry, QWidget* content) {
    auto* footer = new QWidget(content);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);
    column->addWidget(footerRow(QStringLiteral("Erstellt"), formatEntryTimestamp(entry.createdAt), footer));
    column->addWidget(footerRow(QStringLiteral("Geändert"), formatEntryTimestamp(entry.modifiedAt), footer));
    column->addWidget(footerRow(QStringLiteral("ID"), entry.id, footer));
    return footer;
}

// Matches by label text, so at most one label is marked at a time: copying the e-mail after the
// user name moves the mark. Custom field rows and the password row are left out.
void EntryDetailScreen::applyCopiedLabel() {
    for (CopyableFieldRow* row : copyRows_)
        row->setCopied(copiedLabel_ && *copiedLabel_ == row->label());
    if (otpView_)
        otpView_->setCopied(copiedLabel_ && *copiedLabel_ == QStringLiteral("OTP-Code"));
}

// Shared by all copy buttons; returns whether the clipboard took the value. The parameters are
// taken by value because the row that supplied them may be rebuilt during the wait. After that
// wait, members are reached through self only.
QCoro::Task<bool> EntryDetailScreen::copyFieldValue(QString value, QString label) {
    QPointer<EntryDetailScreen> self(this);
    QPointer<EntrySource> source = source_;
    // Clearing delay in seconds if there is no source to ask for the configured one.
    int seconds = 30;
    if (source) {
        source->onUserActivity();
        seconds = source->clipboardClearSeconds();
    }
    bool copied = true;
    try {
        co_await ClipboardService::copyWithAutoClear(value, seconds);
    } catch (const std::exception&) {
        copied = false;
    }
    if (!copied) {
        if (self && self->isStillShown())
            showSnackbar(self, QStringLiteral("Kopieren fehlgeschlagen — Zwischenablage nicht verfuegbar."), 4000,
                         {brand::danger});
        co_return false;
    }
    // Runs for a successful copy only, and even if the screen closed meanwhile; neither task holds
    // up the result.
    runDetached(countReviewAction(), QStringLiteral("EntryDetailScreen: review action"));
    runDetached(ReviewPromptService::maybePromptReview(), QStringLiteral("EntryDetailScreen: review prompt"));
    // The copy has succeeded either way. If the page is no longer on show, just the check mark and
    // the message are skipped.
    if (self && self->isStillShown()) {
        self->copiedLabel_ = label;
        self->applyCopiedLabel();
        self->copiedTimer_->start(std::chrono::milliseconds(kCopiedMs));
        showSnackbar(self, label + QStringLiteral(" kopiert"), 2000);
    }
    co_return true;
}

// Does nothing for a field that yields no link. There is no co_await in the body, so it runs to
// its end without suspending and may use this directly.
QCoro::Task<void> EntryDetailScreen::openCustomFieldLink(CustomField field) {
    const std::optional<QUrl> url = customFieldLink(field);
    if (!url)
        co_return;
    if (!UrlLauncher::instance().openExternal(*url) && isStillShown())
        showSnackbar(this, QStringLiteral("Konnte nicht geöffnet werden"), 4000);
}

// Stores a copy of the entry with the flag flipped and leaves shown_ alone. The star is redrawn by
// rebuild(), once the source reports the change.
QCoro::Task<void> EntryDetailScreen::toggleFavorite() {
    if (!shown_ || !source_)
        co_return;
    QPointer<EntrySource> source = source_;
    const VaultEntry toggled = shown_->copyWith(!shown_->favorite);
    try {
        co_await source->updateEntry(toggled);
    } catch (const std::exception& e) {
        // This screen reports no failure of the toggle; the star simply stays as it was.
        logFailure(lcEntries(), QStringLiteral("Favourite toggle"), e);
    }
}

void EntryDetailScreen::showDeleteMenu() {
    auto* menu = new QMenu(this);
    // Each press creates a new menu; without this attribute closed ones would pile up as children
    // of the screen.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(QStringLiteral("QMenu::item { color: %1; }").arg(cssColor(ThemeColors::of(this).error)));
    QAction* remove =
        menu->addAction(glyphIcon(icons::deleteIcon, ThemeColors::of(this).error), QStringLiteral("Löschen"));
    connect(remove, &QAction::triggered, this,
            [this] { runDetached(deleteEntryWithUndo(), QStringLiteral("EntryDetailScreen: delete")); });
    // Aligns the menu's right edge with the button's, just below it. A 40 by 40 button at (300,
    // 10) and a menu 120 wide give (340, 50) minus (120, 0), so the menu starts at x 220 and ends
    // at 340.
    menu->popup(menu_->mapToGlobal(QPoint(menu_->width(), menu_->height())) - QPoint(menu->sizeHint().width(), 0));
}

// Asks for confirmation, deletes, closes the page and offers the undo, in that order. The screen
// can vanish during either wait, so self is checked after each of them.
QCoro::Task<void> EntryDetailScreen::deleteEntryWithUndo() {
    if (!shown_ || !source_)
        co_return;
    QPointer<EntryDetailScreen> self(this);
    auto* dialog = new DeleteEntryConfirmDialog(this, shown_->title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const int answer = co_await openDialog(dialog);
    // shown_ is tested again because the source may have dropped the entry while the dialog was
    // open.
    if (answer != QDialog::Accepted || !self || !self->isStillShown() || !self->shown_)
        co_return;

    // Everything the undo needs is kept apart from the screen, which closes below: the entry
    // as it was, and the vault it belongs to, so the undo can never land in another vault.
    const VaultEntry kept = *self->shown_;
    QPointer<EntrySource> source = self->source_;
    // The vault id is read before the deletion is awaited, as the source may have another vault
    // open by the time the undo is pressed.
    const std::optional<QString> vaultId = source ? source->currentVaultId() : std::nullopt;
    // Both are looked up while the screen still sits in their widget tree; after the pop that path
    // may no longer exist.
    QPointer<SnackbarHost> host = SnackbarHost::of(self);
    QPointer<Navigator> navigator = Navigator::of(self);
    try {
        co_await source->deleteEntry(kept.id);
    } catch (const std::exception& e) {
        logFailure(lcEntries(), QStringLiteral("Deleting the entry"), e);
        co_return;
    }
    // If another page is on top by now, pop() would close that one instead.
    if (!self || !self->isStillShown())
        co_return;
    if (navigator)
        navigator->pop();
    if (!host)
        co_return;
    // Removes a message still on display, such as one from a recent copy, so the undo can take its
    // place.
    host->hideCurrent();
    SnackbarOptions undo;
    undo.actionLabel = QStringLiteral("Rückgängig");
    // Holds no reference to the screen, which is closed by the time this can run. A source that
    // has been destroyed, or a missing vault id, turns the undo into a no-op.
    undo.action = [source, vaultId, kept] {
        if (!source || !vaultId)
            return;
        runDetached(
            [](QPointer<EntrySource> target, QString id, VaultEntry entry) -> QCoro::Task<void> {
                try {
                    // Restores under the id of the original vault, with the entry exactly as it
                    // was before the deletion.
                    co_await target->restoreEntry(id, entry);
                } catch (const std::exception& e) {
                    logFailure(lcEntries(), QStringLiteral("Undoing the deletion"), e);
                }
            }(source, *vaultId, kept),
            QStringLiteral("EntryDetailScreen: undo"));
    };
    host->showMessage(QStringLiteral("\"%1\" gelöscht").arg(kept.title), kUndoMs, undo);
}

// Called on opening and by the ticker. It reads the entry from the source, not from shown_, and
// leaves the last code in place when the page is covered or the entry has no TOTP configuration
// any more.
void EntryDetailScreen::refreshEntryOtpCode() {
    if (!isStillShown() || !source_)
        return;
    const std::optional<VaultEntry> entry = source_->findEntry(entryId_);
    if (!entry || !entry->otp)
        return;
    QString code;
    try {
        code = currentTotpCode(*entry->otp).code;
    } catch (const OtpCodeException&) {
        // A configuration that yields no code empties the display instead of leaving an outdated
        // code there.
        code.clear();
    }
    // With a 30-second period and one tick per second, about 29 of 30 ticks end here and spare the
    // view an update.
    if (code == currentCode_)
        return;
    currentCode_ = code;
    if (otpView_)
        otpView_->setCode(code);
}

}  // namespace lockmere
