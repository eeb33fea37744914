/*
 * Shows the form for a new or an existing vault entry and writes it back to the entry source. The
 * constructor builds the widgets section by section, and for an existing entry a queued load fills
 * them. Text stays in the inputs, while values such as category, tags and favourite live in
 * members; saving validates, gathers both into one EntryFormValues and awaits the source. changed_
 * decides whether leaving asks first, and loading_ and saving_ keep filling and a running save
 * from setting it. The screen can be destroyed during an await, so the coroutines go on through a
 * QPointer.
 */
#include "app/entries/edit/EntryEditScreen.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/Exceptions.h"
#include "app/core/errors/VaultFailures.h"
#include "app/core/time/Clock.h"
#include "app/entries/EntryFailureText.h"
#include "app/entries/edit/EntryFormValidators.h"
#include "app/entries/fields/CustomFieldsEditor.h"
#include "app/entries/generator/PasswordGenerator.h"
#include "app/entries/icon/IconPickerDialog.h"
#include "app/entries/source/EntrySource.h"
#include "app/entries/tags/TagsEditor.h"
#include "app/entries/widgets/CategoryChip.h"
#include "app/entries/widgets/CategoryIcon.h"
#include "app/ui/clipboard/SecretSelection.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/navigation/AppBar.h"
#include "app/ui/navigation/Navigator.h"
#include "app/ui/review/ReviewPromptService.h"
#include "app/ui/strength/PasswordStrength.h"
#include "app/ui/strength/PasswordStrengthMeter.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/FlowLayout.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/PageColumn.h"
#include "app/ui/widgets/ProgressCircle.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace lockmere {

namespace {

QLabel* fieldCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("role", QStringLiteral("secondary"));
    label->setFont(AppFonts::text(13, QFont::Medium));
    return label;
}

QFrame* sectionBox(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setProperty("card", true);
    return box;
}

// Qt evaluates style sheet selectors on dynamic properties when a widget is polished, so a
// property changed later shows only after this round trip.
void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

QCoro::Task<void> countEditReviewAction() { co_await ReviewPromptService::recordReviewAction(); }

}  // namespace

// The base class reads the `entryId` parameter for the title before it is moved into the member.
// isNew_ reads the member, so entryId_ has to be declared before it.
EntryEditScreen::EntryEditScreen(EntrySource* source, std::optional<QString> entryId, QWidget* parent)
    : Page(entryId ? QStringLiteral("Eintrag bearbeiten") : QStringLiteral("Neuer Eintrag"), parent),
      source_(source),
      entryId_(std::move(entryId)),
      isNew_(!entryId_) {
    setObjectName(QStringLiteral("entryEditScreen"));
    buildAppBarActions();

    const PageColumn column = PageColumn::create(QMargins(16, 16, 16, 16), 20, this);
    QVBoxLayout* layout = column.layout;
    layout->addLayout(buildHeadSection(column.content));
    layout->addLayout(buildCategorySection(column.content));
    layout->addWidget(buildTagsSection());
    layout->addLayout(buildCredentialsSection(column.content));
    layout->addLayout(buildTotpSection(column.content));
    layout->addLayout(buildNotesSection(column.content));
    layout->addWidget(buildCustomFieldsSection());
    // Room below the last block.
    layout->addSpacing(80);
    layout->addStretch(1);
    setBody(column.scroll);

    // These calls put the finished form into its starting state. They touch widgets of several
    // sections (the chips also set the glyph of the icon button in the head), so every section has
    // to exist first.
    rebuildCategoryChips();
    updatePasswordBlock();
    updateTotpSection();
    updateSaveButton();
    updateFavoriteButton();

    if (!isNew_) {
        // The load waits for the event loop, because it may close the page, which cannot work
        // while the page is still being constructed. loading_ is set already now, so nothing
        // counts as an edit in between.
        loading_ = true;
        QTimer::singleShot(0, this, &EntryEditScreen::loadEntryIntoForm);
    }
}

void EntryEditScreen::buildAppBarActions() {
    favoriteButton_ = new IconActionButton(icons::starBorder, QString(), [this] { toggleFavorite(); });
    favoriteButton_->setObjectName(QStringLiteral("entryFavorite"));
    save_ = new QPushButton(QStringLiteral("Speichern"));
    save_->setObjectName(QStringLiteral("entrySave"));
    save_->setProperty("variant", QStringLiteral("text"));
    save_->setCursor(Qt::PointingHandCursor);
    // Keeps the button from collapsing when updateSaveButton takes its text away to show the
    // progress circle.
    save_->setMinimumWidth(96);
    saveProgress_ = new ProgressCircle(18, save_);
    saveProgress_->setTrackVisible(false);
    saveProgress_->hide();
    connect(save_, &QPushButton::clicked, this,
            [this] { runDetached(submitEntryForm(), QStringLiteral("EntryEditScreen: save")); });
    appBar()->addAction(favoriteButton_);
    appBar()->addAction(save_);
    // Leaving is held back while the form holds unsaved changes.
    disconnect(appBar(), &AppBar::backRequested, this, nullptr);
    // Has to follow the disconnect above, which drops every connection from this signal to the
    // page. In the reverse order it would remove this one too, and the back button would do
    // nothing.
    connect(appBar(), &AppBar::backRequested, this,
            [this] { runDetached(requestLeave(), QStringLiteral("EntryEditScreen: leave")); });
}

// Every single-line input of the form comes from here, which is what ties it to markDirty. An
// `icon` of 0 means no leading glyph.
QLineEdit* EntryEditScreen::newInput(QWidget* parent, const QString& name, const QString& hint, char16_t icon) {
    auto* input = new QLineEdit(parent);
    input->setObjectName(name);
    input->setPlaceholderText(hint);
    if (icon)
        input->addAction(glyphIcon(icon), QLineEdit::LeadingPosition);
    connect(input, &QLineEdit::textChanged, this, &EntryEditScreen::markDirty);
    return input;
}

// Call it right after the input was added to `column`, since the label is appended at the end and
// should sit directly below its input. The input becomes the key under which setError and
// errorText find the label; inputs without a label, such as the username, cannot show an error.
void EntryEditScreen::addErrorLabel(QWidget* input, QVBoxLayout* column) {
    auto* error = new QLabel(input->parentWidget());
    error->setProperty("role", QStringLiteral("error"));
    error->setFont(AppFonts::text(12));
    error->hide();
    column->addWidget(error);
    errors_.insert(input, error);
}

QLayout* EntryEditScreen::buildHeadSection(QWidget* content) {
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    iconButton_ = new QPushButton(content);
    iconButton_->setObjectName(QStringLiteral("entryIconBox"));
    iconButton_->setFixedSize(56, 56);
    iconButton_->setFont(AppFonts::icon(30));
    iconButton_->setCursor(Qt::PointingHandCursor);
    iconButton_->setToolTip(QStringLiteral("Symbol wählen"));
    // The selector matches the object name set above, so the two must be renamed together. The
    // colours are taken from the theme once, at construction.
    iconButton_->setStyleSheet(
        QStringLiteral("#entryIconBox { background: %1; color: %2; border: 1px solid %3; border-radius: 14px; "
                       "padding: 0; }")
            .arg(cssColor(withOpacity(ThemeColors::of(this).primary, 0.12)), cssColor(ThemeColors::of(this).primary),
                 cssColor(withOpacity(ThemeColors::of(this).primary, 0.35))));
    connect(iconButton_, &QPushButton::clicked, this,
            [this] { runDetached(chooseIcon(), QStringLiteral("EntryEditScreen: icon")); });
    head->addWidget(iconButton_, 0, Qt::AlignTop);
    auto* titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(6);
    titleColumn->addWidget(fieldCaption(QStringLiteral("Bezeichnung *"), content));
    title_ = newInput(content, QStringLiteral("entryTitle"), QStringLiteral("z.B. Google, GitHub, Bank..."), 0);
    titleColumn->addWidget(title_);
    addErrorLabel(title_, titleColumn);
    head->addLayout(titleColumn, 1);
    return head;
}

QLayout* EntryEditScreen::buildCategorySection(QWidget* content) {
    auto* categoryColumn = new QVBoxLayout;
    categoryColumn->setSpacing(8);
    categoryColumn->addWidget(fieldCaption(QStringLiteral("Kategorie"), content));
    categoryArea_ = new QWidget(content);
    categoryArea_->setObjectName(QStringLiteral("entryCategories"));
    // rebuildCategoryChips casts this area's layout to FlowLayout without a check, so another
    // layout type here needs a change there as well.
    auto* flow = new FlowLayout(categoryArea_, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    categoryColumn->addWidget(categoryArea_);
    return categoryColumn;
}

QWidget* EntryEditScreen::buildTagsSection() {
    // Changes of the tags do not count as unsaved edits.
    const QStringList vaultTags = source_ && source_->data() ? source_->data()->allTags() : QStringList();
    // The callback stores the new list and hands it back to the editor for display. It goes
    // through tagsEditor_, which is assigned only once the constructor has returned, so it must
    // not run during construction.
    tagsEditor_ = new TagsEditor({}, vaultTags, [this](const QStringList& tags) {
        tags_ = tags;
        tagsEditor_->setTags(tags);
    });
    tagsEditor_->setObjectName(QStringLiteral("entryTags"));
    return tagsEditor_;
}

QLayout* EntryEditScreen::buildCredentialsSection(QWidget* content) {
    auto* credentials = new QVBoxLayout;
    credentials->setSpacing(8);
    credentials->addWidget(fieldCaption(QStringLiteral("Zugangsdaten"), content));
    auto* box = sectionBox(content);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    boxLayout->setSpacing(6);
    boxLayout->addWidget(fieldCaption(QStringLiteral("Benutzername"), box));
    username_ = newInput(box, QStringLiteral("entryUsername"), QString(), icons::person);
    boxLayout->addWidget(username_);
    boxLayout->addSpacing(6);
    boxLayout->addWidget(fieldCaption(QStringLiteral("E-Mail"), box));
    email_ = newInput(box, QStringLiteral("entryEmail"), QString(), icons::email);
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    boxLayout->addWidget(email_);
    addErrorLabel(email_, boxLayout);
    boxLayout->addSpacing(6);
    boxLayout->addWidget(fieldCaption(QStringLiteral("Passwort"), box));
    buildPasswordInput(box);
    boxLayout->addWidget(password_);
    meter_ = new PasswordStrengthMeter(0, true, box);
    meter_->setObjectName(QStringLiteral("entryStrengthMeter"));
    boxLayout->addWidget(meter_);
    boxLayout->addSpacing(6);
    boxLayout->addWidget(fieldCaption(QStringLiteral("Webseite"), box));
    website_ = newInput(box, QStringLiteral("entryWebsite"), QString(), icons::language);
    website_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    boxLayout->addWidget(website_);
    addErrorLabel(website_, boxLayout);
    credentials->addWidget(box);
    return credentials;
}

// The password input has two listeners on textChanged: markDirty from newInput, and
// updatePasswordBlock for the strength meter. The second one uses meter_, which is created after
// this method returns, so no text may be set in here.
void EntryEditScreen::buildPasswordInput(QWidget* box) {
    password_ = newInput(box, QStringLiteral("entryPassword"), QString(), icons::lockOutline);
    SecretSelection::protect(password_);
    password_->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    password_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    revealAction_ = password_->addAction(glyphIcon(icons::visibility), QLineEdit::TrailingPosition);
    // Only the flag flips here; updatePasswordBlock derives echo mode, glyph and tooltip from it,
    // so the three cannot disagree.
    connect(revealAction_, &QAction::triggered, this, [this] {
        passwordHidden_ = !passwordHidden_;
        updatePasswordBlock();
    });
    QAction* generate = password_->addAction(glyphIcon(icons::casino), QLineEdit::TrailingPosition);
    generate->setToolTip(QStringLiteral("Passwort generieren"));
    connect(generate, &QAction::triggered, this, &EntryEditScreen::generatePasswordIntoForm);
    connect(password_, &QLineEdit::textChanged, this, &EntryEditScreen::updatePasswordBlock);
}

QLayout* EntryEditScreen::buildTotpSection(QWidget* content) {
    auto* totpColumn = new QVBoxLayout;
    totpColumn->setSpacing(8);
    auto* totpHead = new QHBoxLayout;
    totpHead->addWidget(fieldCaption(QStringLiteral("Einmalpasswort (TOTP)"), content), 1);
    totpAdd_ = new QPushButton(QStringLiteral("Hinzufügen"), content);
    totpAdd_->setObjectName(QStringLiteral("entryTotpAdd"));
    totpAdd_->setProperty("variant", QStringLiteral("text"));
    totpAdd_->setIcon(glyphIcon(icons::add, ThemeColors::of(this).primary));
    totpAdd_->setCursor(Qt::PointingHandCursor);
    connect(totpAdd_, &QPushButton::clicked, this, &EntryEditScreen::openTotpSection);
    totpHead->addWidget(totpAdd_);
    totpColumn->addLayout(totpHead);
    totpBox_ = sectionBox(content);
    auto* totpLayout = new QVBoxLayout(totpBox_);
    totpLayout->setContentsMargins(12, 12, 12, 8);
    totpLayout->setSpacing(6);
    totpLayout->addWidget(fieldCaption(QStringLiteral("TOTP-Schlüssel (Secret)"), totpBox_));
    totp_ =
        newInput(totpBox_, QStringLiteral("entryTotpSecret"), QStringLiteral("Base32-codierter Schlüssel"), icons::key);
    totp_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    totpLayout->addWidget(totp_);
    addErrorLabel(totp_, totpLayout);
    totpRemove_ = new IconActionButton(
        icons::deleteIcon, QStringLiteral("OTP entfernen"), [this] { removeTotp(); }, ThemeColors::of(this).error,
        totpBox_);
    totpRemove_->setObjectName(QStringLiteral("entryTotpRemove"));
    totpLayout->addWidget(totpRemove_, 0, Qt::AlignLeft);
    totpColumn->addWidget(totpBox_);
    return totpColumn;
}

QLayout* EntryEditScreen::buildNotesSection(QWidget* content) {
    auto* notesColumn = new QVBoxLayout;
    notesColumn->setSpacing(8);
    notesColumn->addWidget(fieldCaption(QStringLiteral("Notizen"), content));
    notes_ = new QPlainTextEdit(content);
    notes_->setObjectName(QStringLiteral("entryNotes"));
    notes_->setPlaceholderText(QStringLiteral("Optionale Notizen..."));
    notes_->setTabChangesFocus(true);
    // Four text lines plus 40 pixels for the frame and margins: a line spacing of 18 gives 4 * 18
    // + 40 = 112 pixels.
    notes_->setFixedHeight(4 * notes_->fontMetrics().lineSpacing() + 40);
    connect(notes_, &QPlainTextEdit::textChanged, this, &EntryEditScreen::markDirty);
    notesColumn->addWidget(notes_);
    return notesColumn;
}

QWidget* EntryEditScreen::buildCustomFieldsSection() {
    // Works like the tags callback, but a change of the custom fields does count as an edit. It
    // likewise relies on fieldsEditor_ being assigned before the first call.
    fieldsEditor_ = new CustomFieldsEditor({}, [this](const QList<CustomField>& fields) {
        customFields_ = fields;
        fieldsEditor_->setFields(fields);
        markDirty();
    });
    fieldsEditor_->setObjectName(QStringLiteral("entryCustomFields"));
    return fieldsEditor_;
}

EntryEditScreen::~EntryEditScreen() {
    // No typed password, secret or note stays behind in a released input.
    for (QLineEdit* input : {title_, username_, password_, email_, website_, totp_}) {
        // clear() emits textChanged, so the connections go first; otherwise markDirty and
        // updatePasswordBlock would run on a screen that is being destroyed. The inputs are
        // children and still alive here, because the base class deletes them only after this body.
        input->disconnect(this);
        input->clear();
    }
    notes_->disconnect(this);
    notes_->clear();
}

// Takes the texts exactly as typed, without trimming or checking. loadedTotp and totpSectionOpen
// go along so that the receiver can tell an untouched code configuration from a removed one.
EntryFormValues EntryEditScreen::formValues() const {
    EntryFormValues form;
    form.title = title_->text();
    form.username = username_->text();
    form.password = password_->text();
    form.email = email_->text();
    form.website = website_->text();
    form.notes = notes_->toPlainText();
    form.totpSecret = totp_->text();
    form.category = category_;
    form.favorite = favorite_;
    form.customFields = customFields_;
    form.tags = tags_;
    form.loadedTotp = loadedTotp_;
    form.totpSectionOpen = totpOpen_;
    form.iconUrl = iconUrl_;
    return form;
}

// A screen outside any Navigator counts as shown, so it still loads and still gets its save button
// back after a failure.
bool EntryEditScreen::isStillShown() const {
    const Navigator* navigator = Navigator::of(this);
    return navigator ? navigator->isShown(this) : true;
}

// Pops only when this page is on top. With another page above it, pop() would take that one away
// instead; without a Navigator nothing happens.
void EntryEditScreen::closeScreen() {
    Navigator* navigator = Navigator::of(this);
    if (navigator && navigator->isShown(this) && navigator->currentPage() == this)
        navigator->pop();
}

// Runs once, from the queued call in the constructor. A missing source, a missing id and an
// unknown entry all end the same way: a message, then the page closes.
void EntryEditScreen::loadEntryIntoForm() {
    if (!isStillShown())
        return;
    const std::optional<VaultEntry> entry = source_ && entryId_ ? source_->findEntry(*entryId_) : std::nullopt;
    if (!entry) {
        showSnackbar(this,
                     QStringLiteral("Eintrag nicht gefunden \u2013 möglicherweise auf einem anderen Gerät gelöscht."),
                     4000, {brand::danger});
        closeScreen();
        return;
    }
    // Filled while loading is set, so the inputs' listeners do not count this as an edit.
    loading_ = true;
    // Absent optional values become empty inputs. The password's textChanged also updates the
    // strength meter, which is why updatePasswordBlock is not called below.
    title_->setText(entry->title);
    username_->setText(entry->username.value_or(QString()));
    password_->setText(entry->password.value_or(QString()));
    email_->setText(entry->email.value_or(QString()));
    website_->setText(entry->website.value_or(QString()));
    notes_->setPlainText(entry->notes.value_or(QString()));
    category_ = entry->category;
    favorite_ = entry->favorite;
    customFields_ = entry->customFields;
    tags_ = entry->tags;
    loadedTotp_ = entry->otp;
    iconUrl_ = entry->iconUrl;
    // The section opens exactly when the entry has a code configuration. The whole configuration
    // is kept in loadedTotp_, as the input can show only its secret.
    totpOpen_ = entry->otp.has_value();
    totp_->setText(entry->otp ? entry->otp->secret : QString());
    fieldsEditor_->setFields(customFields_);
    tagsEditor_->setTags(tags_);
    // Needs category_ to be set already, because the chips take their selected state from it as
    // they are created.
    rebuildCategoryChips();
    updateTotpSection();
    updateFavoriteButton();
    loading_ = false;
    // From here on the form matches the stored entry, and the next edit is the first one that
    // counts.
    changed_ = false;
}

// Edits made while a save is running are not recorded. Once set, changed_ stays set: typing a
// character and deleting it again still counts as a change.
void EntryEditScreen::markDirty() {
    if (loading_ || saving_ || changed_)
        return;
    changed_ = true;
}

void EntryEditScreen::toggleFavorite() {
    favorite_ = !favorite_;
    updateFavoriteButton();
    markDirty();
}

void EntryEditScreen::updateFavoriteButton() {
    favoriteButton_->setGlyph(favorite_ ? icons::star : icons::starBorder);
    favoriteButton_->setColor(favorite_ ? std::optional<QColor>(ThemeColors::of(this).warning) : std::nullopt);
    const QString text =
        favorite_ ? QStringLiteral("Aus Favoriten entfernen") : QStringLiteral("Zu Favoriten hinzufügen");
    favoriteButton_->setToolTip(text);
    favoriteButton_->setAccessibleName(text);
}

// Derives the whole password display from passwordHidden_ and the current text, so it can be
// called at any time and repeatedly. An empty password hides the meter and is not scored.
void EntryEditScreen::updatePasswordBlock() {
    password_->setEchoMode(passwordHidden_ ? QLineEdit::Password : QLineEdit::Normal);
    revealAction_->setIcon(glyphIcon(passwordHidden_ ? icons::visibility : icons::visibilityOff));
    revealAction_->setToolTip(passwordHidden_ ? QStringLiteral("Passwort anzeigen")
                                              : QStringLiteral("Passwort verbergen"));
    const QString password = password_->text();
    meter_->setVisible(!password.isEmpty());
    if (!password.isEmpty())
        meter_->setScore(passwordStrength(password));
}

// Shows either the add button or the box with the secret, never both.
void EntryEditScreen::updateTotpSection() {
    totpAdd_->setVisible(!totpOpen_);
    totpBox_->setVisible(totpOpen_);
}

void EntryEditScreen::updateSaveButton() {
    save_->setEnabled(!saving_);
    save_->setText(saving_ ? QString() : QStringLiteral("Speichern"));
    saveProgress_->setVisible(saving_);
    // A child widget is not placed by a layout here, so the circle is centred by hand: on a button
    // 96 wide, the 18 pixel circle sits at x = (96 - 18) / 2 = 39.
    if (saving_)
        saveProgress_->move((save_->width() - saveProgress_->width()) / 2,
                            (save_->height() - saveProgress_->height()) / 2);
}

void EntryEditScreen::rebuildCategoryChips() {
    // deleteLater keeps the old chips alive until control returns to the event loop, while the
    // list is emptied at once so that selectCategory no longer reaches them.
    for (CategoryChip* chip : categoryChips_)
        chip->deleteLater();
    categoryChips_.clear();
    auto* flow = static_cast<FlowLayout*>(categoryArea_->layout());
    // The chips come from the vault's own category list. A category of the entry that is missing
    // there has no chip, but it stays in category_ and is saved unless another one is chosen.
    const QStringList names = source_ && source_->data() ? source_->data()->categories : QStringList();
    for (const QString& name : names) {
        auto* chip = new CategoryChip(
            name, category_ == name, [this, name] { selectCategory(name); }, std::nullopt, categoryArea_);
        categoryChips_.append(chip);
        flow->addWidget(chip);
    }
    iconButton_->setText(QString(QChar(categoryIcon(category_.value_or(QStringLiteral("Sonstiges"))))));
}

void EntryEditScreen::selectCategory(const QString& name) {
    // Tapping the selected chip clears the category; category changes are not counted as edits.
    category_ = category_ == name ? std::nullopt : std::optional<QString>(name);
    for (CategoryChip* chip : categoryChips_)
        chip->setSelected(category_ == chip->name());
    // Without a category the icon falls back to that of "Sonstiges"; category_ itself stays empty.
    iconButton_->setText(QString(QChar(categoryIcon(category_.value_or(QStringLiteral("Sonstiges"))))));
}

QCoro::Task<void> EntryEditScreen::chooseIcon() {
    QPointer<EntryEditScreen> self(this);
    const std::optional<IconPickerResult> result = co_await IconPickerDialog::pick(this, iconUrl_);
    // No result means the picker was left without a choice, and the icon stays. `self` is tested
    // because the screen may be gone by the time the picker closes.
    if (!self || !result)
        co_return;
    self->iconUrl_ = result->iconUrl;
}

void EntryEditScreen::openTotpSection() {
    totpOpen_ = true;
    updateTotpSection();
    totp_->setFocus();
}

// Dropping loadedTotp_ matters as much as clearing the input: it is part of formValues, so the old
// configuration would otherwise travel along with the save. The error goes too, so it does not
// reappear when the section is opened again.
void EntryEditScreen::removeTotp() {
    totpOpen_ = false;
    loadedTotp_.reset();
    totp_->clear();
    setError(totp_, std::nullopt);
    updateTotpSection();
}

void EntryEditScreen::generatePasswordIntoForm() {
    GeneratorConfig config;  // length 20, all four classes, nothing excluded
    // Uses the vault's own generator settings when its data is available; the defaults above serve
    // only without it.
    if (source_ && source_->data())
        config = source_->data()->settings.defaultGenerator;
    QString generated;
    try {
        generated = generatePassword(config);
    } catch (const PasswordGeneratorException& e) {
        // The form stays as it is; the generator says why.
        showSnackbar(this, entryFailureText(EntryAction::generatePassword, e), 4000, {brand::danger});
        return;
    }
    // Set before the text, because setText triggers updatePasswordBlock through textChanged, which
    // should already find the password revealed. The call after it covers the case that the text
    // did not change and no signal came.
    passwordHidden_ = false;
    password_->setText(generated);
    updatePasswordBlock();
    showSnackbar(this, QStringLiteral("Neues Passwort generiert"), 2000);
}

// A message shows the label and marks the input; nullopt removes both. Inputs that were never
// given an error label are ignored.
void EntryEditScreen::setError(QWidget* input, const std::optional<QString>& message) {
    QLabel* label = errors_.value(input);
    if (!label)
        return;
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
    input->setProperty("error", message.has_value());
    repolish(input);
}

// Tests isHidden() rather than isVisible(), so the answer depends on the label's own state and not
// on whether the page around it is on screen.
QString EntryEditScreen::errorText(const QWidget* input) const {
    QLabel* label = errors_.value(input);
    return label && !label->isHidden() ? label->text() : QString();
}

// The two arrays belong together by index, so a new check needs its entry at the same position in
// both and a larger loop bound.
bool EntryEditScreen::validate() {
    const std::optional<QString> messages[] = {
        validateEntryTitle(title_->text()),
        validateEmail(email_->text()),
        validateWebsite(website_->text()),
        validateTotpSecret(totp_->text(), totpOpen_),
    };
    QWidget* inputs[] = {title_, email_, website_, totp_};
    bool valid = true;
    for (int i = 0; i < 4; ++i) {
        // Comes before the combined result and runs for all four inputs. An empty title and a
        // malformed email are therefore both marked in one go, and inputs that have become valid
        // lose their old message.
        setError(inputs[i], messages[i]);
        valid = valid && !messages[i];
    }
    return valid;
}

// Wraps saveEntryFromForm with everything the user sees of it: validation, the busy button and the
// failure message. A second click during a save ends at the first check, so two saves of one form
// cannot overlap.
QCoro::Task<void> EntryEditScreen::submitEntryForm() {
    if (saving_)
        co_return;
    if (!validate())
        co_return;
    QPointer<EntryEditScreen> self(this);
    saving_ = true;
    updateSaveButton();
    std::optional<QString> failure;
    try {
        co_await saveEntryFromForm();
    } catch (const std::exception& e) {
        // Only the text is kept here. It is shown further down, once it is certain that the screen
        // has survived the await.
        failure = entryFailureText(EntryAction::save, e);
    }
    if (!self)
        co_return;
    if (failure && self->isStillShown())
        showSnackbar(self, *failure, 4000, {brand::danger});
    // After a successful save the page has usually been closed already; the button then stays busy
    // instead of turning active on a page that is going away. After a failure it is released for
    // another try.
    if (self->isStillShown()) {
        self->saving_ = false;
        self->updateSaveButton();
    }
}

// Takes one of three paths: update a stored entry, continue an add that failed earlier, or add a
// new entry. Failures leave as exceptions and reach submitEntryForm through its co_await; a
// vanished entry is reported here and ends without one.
QCoro::Task<void> EntryEditScreen::saveEntryFromForm() {
    QPointer<EntryEditScreen> self(this);
    QPointer<EntrySource> source = source_;
    if (!source)
        throw vaultLockedError();
    // Form and time are captured before the first await, so typing during the save does not alter
    // what is written.
    const EntryFormValues form = formValues();
    const qint64 now = Clock::nowMs();

    if (!isNew_) {
        // Read again at save time instead of reusing what was loaded, so changes the source
        // received while the form was open are in the entry that editedEntry starts from.
        const std::optional<VaultEntry> stored = source->findEntry(*entryId_);
        if (!stored) {
            showSnackbar(
                this,
                QStringLiteral("Eintrag nicht mehr vorhanden \u2013 Änderungen konnten nicht gespeichert werden."),
                4000, {brand::danger});
            closeScreen();
            co_return;
        }
        co_await source->updateEntry(editedEntry(*stored, form, now));
    } else if (const std::optional<VaultEntry> added =
                   pendingAddId_ ? source->findEntry(*pendingAddId_) : std::nullopt) {
        // A failed add left this entry in the vault's memory: carry on with it as an edit.
        co_await source->updateEntry(editedEntry(*added, form, now));
    } else {
        const VaultEntry entry = newEntryFromForm(form, now, pendingAddId_);
        // Remembered before the await, because addEntry can throw after the entry is already in
        // memory. The next attempt finds it by this id and updates it instead of adding a
        // duplicate; if it is not there, the same id is handed to newEntryFromForm again.
        pendingAddId_ = entry.id;
        co_await source->addEntry(entry);
    }

    // Reached only after the source accepted the entry. Both calls run detached, so closing the
    // page does not wait for them.
    runDetached(countEditReviewAction(), QStringLiteral("EntryEditScreen: review action"));
    runDetached(ReviewPromptService::maybePromptReview(), QStringLiteral("EntryEditScreen: review prompt"));
    if (self)
        self->closeScreen();
}

// True means the screen may close. That holds without asking when nothing was changed or a save is
// running; otherwise only "Verwerfen" gives true.
QCoro::Task<bool> EntryEditScreen::confirmDiscardChanges() {
    if (!changed_ || saving_)
        co_return true;
    auto* dialog = new AppDialog(this, QStringLiteral("Aenderungen verwerfen?"));
    dialog->setObjectName(QStringLiteral("discardChangesDialog"));
    // The dialog frees itself on closing, so nothing may touch it after the await; only its answer
    // is used.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMessage(
        QStringLiteral("Du hast nicht gespeicherte Aenderungen. Wenn du diesen Bildschirm verlaesst, "
                       "gehen sie verloren."));
    dialog->addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, AppDialog::ActionStyle::text);
    dialog->addAction(QStringLiteral("Verwerfen"), QDialog::Accepted, AppDialog::ActionStyle::destructiveText);
    co_return co_await openDialog(dialog) == QDialog::Accepted;
}

QCoro::Task<void> EntryEditScreen::requestLeave() {
    QPointer<EntryEditScreen> self(this);
    if (changed_ && !saving_) {
        const bool discard = co_await confirmDiscardChanges();
        // The screen may have been destroyed while the dialog was open, so `self` is tested before
        // anything else is used.
        if (!self || !discard)
            co_return;
    }
    self->closeScreen();
}

}  // namespace lockmere
