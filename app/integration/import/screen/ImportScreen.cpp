/*
 * Shows the import page: a list of sources, a card for choosing and importing a file, and boxes
 * for failure and success. The screen keeps no import state of its own; clicks go to the
 * ImportPipeline, and its stateChanged signal leads to rebuild(), which sets every changing widget
 * from that state. Choosing a file and importing are coroutines started detached from click
 * handlers, so the file picker must expect the screen to be gone when its dialog returns. The
 * constructor has to create all widgets before it calls applyColors() and rebuild(), as both use
 * them without checks.
 */
#include "app/integration/import/screen/ImportScreen.h"

#include "app/core/async/Detached.h"
#include "app/core/vault/ports/IntegrationVault.h"
#include "app/integration/IntegrationFailureText.h"
#include "app/integration/import/ImportPipeline.h"
#include "app/integration/import/screen/ImportSourceInfo.h"
#include "app/integration/import/screen/ImportSourceTile.h"
#include "app/integration/import/screen/ImportVaultPasswordDialog.h"
#include "app/integration/import/screen/KdbxPasswordDialog.h"
#include "app/ui/dialogs/AppDialog.h"
#include "app/ui/dialogs/FileDialog.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/ElidedLabel.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"
#include "app/ui/widgets/ProgressCircle.h"
#include "app/ui/widgets/SectionLabel.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace lockmere {

namespace {

// Lets mouse events through, so a glyph placed on a button does not swallow its clicks.
QLabel* glyphLabel(char16_t glyph, int size, QWidget* parent) {
    auto* label = new QLabel(QString(QChar(glyph)), parent);
    label->setFont(AppFonts::icon(size));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A tinted box with a symbol and a wrapped text (hint, failure, success).
QFrame* noticeBox(const QString& name, QLabel*& icon, QLabel*& text, char16_t glyph, QWidget* parent) {
    // Returns the box and hands out its two labels through the reference parameters; the box owns
    // them. The name becomes the object name, which tint() needs for its style selector.
    auto* box = new QFrame(parent);
    box->setObjectName(name);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    icon = glyphLabel(glyph, 20, box);
    row->addWidget(icon, 0, Qt::AlignTop);
    text = new QLabel(box);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(text, 1);
    return box;
}

// The box rule is bound to the object name, so its border and background do not spread to the
// labels inside, which a bare declaration would reach. The fill is the colour at 10 % and the
// border the same colour at 40 %, so one colour sets the whole look.
void tint(QWidget* box, QLabel* icon, QLabel* text, const QColor& color, const QColor& textColor) {
    box->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
            .arg(box->objectName(), cssColor(withOpacity(color, 0.10)), cssColor(withOpacity(color, 0.40))));
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(color)));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(textColor)));
}

// The password dialog over the screen, while the screen is still there.
template <typename Dialog>
QCoro::Task<std::optional<QString>> askPassword(QPointer<ImportScreen> screen) {
    // The pipeline may ask at a time when the screen was already deleted; the QPointer is null
    // then, and the answer is no password instead of a dialog on a dead parent.
    if (!screen)
        co_return std::nullopt;
    QCoro::Task<std::optional<QString>> asking = Dialog::ask(screen);
    std::optional<QString> password = co_await std::move(asking);
    co_return password;
}

}  // namespace

// Builds a Qt name filter from the extensions of the format. A KeePass format with the single
// extension kdbx would give "KeePass (*.kdbx)"; several patterns are separated by spaces, as Qt
// expects. Formats other than the vault file and KeePass are all labelled CSV.
QString ImportScreen::fileDialogFilter(ImportFormat format) {
    QStringList patterns;
    for (const QString& extension : importFileExtensions(format))
        patterns.append(QStringLiteral("*.") + extension);
    const QString name = format == ImportFormat::vaultFile ? QStringLiteral("Lockmere")
                         : format == ImportFormat::kdbx    ? QStringLiteral("KeePass")
                                                           : QStringLiteral("CSV");
    return name + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

// The default picker of the screen. It matches the signature _pickImportFile() calls, and an empty
// result means that no file was chosen.
QCoro::Task<std::optional<QString>> ImportScreen::openFileDialog(QWidget* parent, ImportFormat format) {
    auto* dialog = newFileDialog(parent);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(fileDialogFilter(format));
    co_return co_await chooseFile(dialog);
}

// The pipeline is a Qt child of the screen and is deleted with it. The picker starts as the real
// file dialog but is kept as a member, so another function of the same shape can take its place.
ImportScreen::ImportScreen(IntegrationVault& vault, QWidget* parent)
    : Page(QStringLiteral("Importieren"), parent),
      vault_(&vault),
      pipeline_(new ImportPipeline(vault, this)),
      picker_(&ImportScreen::openFileDialog) {
    setObjectName(QStringLiteral("ImportScreen"));
    // The prompts capture this guarded pointer and not `this`, because the pipeline keeps them and
    // may call them from a coroutine that runs on while the screen is being closed.
    QPointer<ImportScreen> self(this);
    pipeline_->setKdbxPasswordPrompt([self] { return askPassword<KdbxPasswordDialog>(self); });
    pipeline_->setVaultFilePasswordPrompt([self] { return askPassword<ImportVaultPasswordDialog>(self); });
    connect(pipeline_, &ImportPipeline::stateChanged, this, &ImportScreen::rebuild);
    connect(pipeline_, &ImportPipeline::succeeded, this, [this](const QString& text, int durationMs) {
        showSnackbar(this, text, durationMs, {brand::accent});
        // The count appears below the file card, on a small window out of sight.
        revealLater(successCard_);
    });

    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    progress_ = new QProgressBar(body);
    progress_->setObjectName(QStringLiteral("importProgress"));
    // An empty range makes Qt show a moving busy bar without a percentage, as the length of an
    // import is not known here.
    progress_->setRange(0, 0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(3);
    bodyLayout->addWidget(progress_);

    auto* scroll = new QScrollArea(body);
    scroll_ = scroll;
    // The content follows the width of the view, so with the horizontal bar off long texts wrap
    // instead of running out of sight.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 12, 16, 24);
    layout->setSpacing(10);

    // Which vault the entries go into, before anything is chosen.
    target_ = new QLabel(content);
    target_->setObjectName(QStringLiteral("importTarget"));
    target_->setWordWrap(true);
    target_->setProperty("role", QStringLiteral("secondary"));
    layout->addWidget(target_);
    // Both signals lead to the same text: a change in the vault may alter its name, and a switch
    // replaces the vault the entries would go into. The direct call afterwards fills the label for
    // the first time.
    connect(&vault.events(), &VaultEvents::changed, this, &ImportScreen::showTarget);
    connect(&vault.events(), &VaultEvents::vaultSwitched, this, &ImportScreen::showTarget);
    showTarget();

    addSourceTiles(layout, content);

    layout->addWidget(buildFileCard(content));

    messageCard_ =
        noticeBox(QStringLiteral("importMessage"), messageIcon_, messageLabel_, icons::errorOutline, content);
    layout->addWidget(messageCard_);
    successCard_ = noticeBox(QStringLiteral("importSuccess"), successIcon_, successLabel_, icons::checkCircle, content);
    layout->addWidget(successCard_);
    layout->addStretch(1);

    scroll->setWidget(content);
    bodyLayout->addWidget(scroll, 1);
    setBody(body);
    // Runs only now, since the colours reach into the file card and both notice boxes.
    applyColors();
    rebuild();
}

void ImportScreen::addSourceTiles(QVBoxLayout* layout, QWidget* content) {
    layout->addWidget(new SectionLabel(QStringLiteral("QUELLE WÄHLEN"), std::nullopt, QMargins(0, 4, 0, 4), content));
    // Makes one tile per format, in the order of the list. The lambda copies the format, since the
    // loop variable is gone by the time of a click. The tile is not marked here: rebuild() sets
    // the selection from the pipeline's format.
    for (ImportFormat format : kAllImportFormats) {
        auto* tile = new ImportSourceTile(format, content);
        connect(tile, &QAbstractButton::clicked, this, [this, format] {
            pipeline_->chooseFormat(format);
            // The file card opens below the source list, on a small window out of sight: bring
            // it into view once it is laid out.
            revealLater(fileCard_);
        });
        tiles_.append(tile);
        layout->addWidget(tile);
    }
}

// The file card: the chosen file, "choose" and "import", and the hint for the format.
QFrame* ImportScreen::buildFileCard(QWidget* content) {
    // Also fills the members for the file row, buttons and hint that rebuild() and applyColors()
    // use later. The card is shown only once a format is chosen.
    auto* card = new QFrame(content);
    card->setObjectName(QStringLiteral("importFileCard"));
    card->setProperty("card", true);
    fileCard_ = card;
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(12);
    auto* cardTitle = new QLabel(QStringLiteral("Datei auswählen"), card);
    cardTitle->setFont(AppFonts::text(16, QFont::DemiBold));
    cardLayout->addWidget(cardTitle);

    cardLayout->addWidget(buildFileRow(card));

    cardLayout->addLayout(buildImportButtons(card));

    hint_ = noticeBox(QStringLiteral("importHint"), hintIcon_, hintText_, icons::infoOutline, card);
    hintText_->setText(QStringLiteral("CSV-Dateien sind unverschlüsselt. Lösche die Datei nach dem Import."));
    cardLayout->addWidget(hint_);
    return card;
}

QWidget* ImportScreen::buildFileRow(QWidget* card) {
    // The row stays hidden until the pipeline has a file. Its remove button only tells the
    // pipeline, and the row follows through rebuild().
    fileRow_ = new QWidget(card);
    fileRow_->setObjectName(QStringLiteral("importFileRow"));
    auto* fileRow = new QHBoxLayout(fileRow_);
    fileRow->setContentsMargins(0, 0, 0, 0);
    fileRow->setSpacing(10);
    fileIcon_ = glyphLabel(icons::file, 22, fileRow_);
    fileRow->addWidget(fileIcon_);
    fileName_ = new ElidedLabel(QString(), fileRow_);
    fileName_->setObjectName(QStringLiteral("importFileName"));
    fileRow->addWidget(fileName_, 1);
    clearFile_ = new QPushButton(fileRow_);
    clearFile_->setObjectName(QStringLiteral("importClearFile"));
    clearFile_->setProperty("variant", QStringLiteral("text"));
    clearFile_->setToolTip(QStringLiteral("Datei entfernen"));
    clearFile_->setAccessibleName(QStringLiteral("Datei entfernen"));
    clearFile_->setCursor(Qt::PointingHandCursor);
    connect(clearFile_, &QPushButton::clicked, this, [this] { pipeline_->clearFile(); });
    fileRow->addWidget(clearFile_);
    return fileRow_;
}

// "Choose file" and the import button, whose label and spinner the state sets.
QLayout* ImportScreen::buildImportButtons(QWidget* card) {
    // Created without a parent; addLayout() in buildFileCard() takes ownership of it.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    pick_ = new QPushButton(card);
    pick_->setObjectName(QStringLiteral("importPickFile"));
    pick_->setProperty("variant", QStringLiteral("outlined"));
    pick_->setCursor(Qt::PointingHandCursor);
    // A slot cannot await, so the coroutine is started detached and its name is passed along.
    connect(pick_, &QPushButton::clicked, this,
            [this] { runDetached(_pickImportFile(), QStringLiteral("ImportScreen._pickImportFile")); });
    buttons->addWidget(pick_, 1);
    import_ = new QPushButton(card);
    import_->setObjectName(QStringLiteral("importButton"));
    import_->setCursor(Qt::PointingHandCursor);
    // A push button can show only an icon and a text of its own, so symbol, spinner and label are
    // put into it as children with a layout. Its own text stays empty, which is why rebuild() has
    // to set the accessible name and the minimum size by hand. The stretches at both ends keep the
    // group centred.
    auto* inside = new QHBoxLayout(import_);
    inside->setContentsMargins(8, 0, 8, 0);
    inside->setSpacing(8);
    inside->addStretch(1);
    importIcon_ = glyphLabel(icons::download, 18, import_);
    inside->addWidget(importIcon_);
    importSpinner_ = new ProgressCircle(16, import_);
    importSpinner_->setTrackVisible(false);
    inside->addWidget(importSpinner_);
    importLabel_ = new QLabel(import_);
    // Without this the label would take the clicks meant for the button below it.
    importLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    importLabel_->setFont(AppFonts::text(16, QFont::Bold, 0.5));  // as the style gives filled buttons
    inside->addWidget(importLabel_);
    inside->addStretch(1);
    connect(import_, &QPushButton::clicked, this, &ImportScreen::startImport);
    buttons->addWidget(import_, 1);
    return buttons;
}

ImportScreen::~ImportScreen() = default;

// Null when no tile has this format.
ImportSourceTile* ImportScreen::sourceTile(ImportFormat format) const {
    for (ImportSourceTile* tile : tiles_) {
        if (tile->format() == format)
            return tile;
    }
    return nullptr;
}

// These three read the labels, not the pipeline, and a hidden box still has its text: with nothing
// imported, successText() gives "0 Einträge importiert" although the card is not shown.
QString ImportScreen::importButtonText() const { return importLabel_->text(); }
QString ImportScreen::messageText() const { return messageLabel_->text(); }
QString ImportScreen::successText() const { return successLabel_->text(); }

void ImportScreen::startImport() {
    // rebuild() disables the button during an import, but this check also holds for a call that
    // does not come from the button, so two imports cannot be started over each other from here.
    if (pipeline_->busy())
        return;
    runDetached(pipeline_->_runImport(), QStringLiteral("ImportScreen._runImport"));
}

// Runs until the dialog is answered, during which the screen may be deleted. After the co_await,
// `self` has to be checked before any member is used.
QCoro::Task<void> ImportScreen::_pickImportFile() {
    QPointer<ImportScreen> self(this);
    const std::optional<ImportFormat> format = pipeline_->format();
    // Without a format there is no filter to offer, so nothing is opened.
    if (!format)
        co_return;
    // Copied into the coroutine frame: the member would vanish with the screen while the picker is
    // still running.
    const FilePicker picker = picker_;
    std::optional<QString> path;
    // The handler below only notes the failure text. The pipeline is told after the check of
    // `self`, since an exception can also arrive when the screen no longer exists.
    std::optional<QString> failed;
    try {
        QCoro::Task<std::optional<QString>> picking = picker(this, *format);
        path = co_await std::move(picking);
    } catch (const std::exception& e) {
        failed = integrationFailureText(IntegrationAction::importPickFile, e);
    }
    if (!self)
        co_return;
    if (failed) {
        self->pipeline_->setMessage(*failed);
        co_return;
    }
    // An empty path means the dialog was cancelled, and the pipeline is left as it was, with any
    // file chosen earlier.
    if (path)
        self->pipeline_->chooseFile(*path);
}

void ImportScreen::showTarget() {
    QString name = QStringLiteral("Standard");  // no registry row yet
    // The default name stays when the vault is gone, has no record yet or has a record with an
    // empty name.
    if (vault_ && vault_->currentRecord() && !vault_->currentRecord()->name.isEmpty())
        name = vault_->currentRecord()->name;
    target_->setText(QStringLiteral("Importiert in den Tresor „%1“").arg(name));
}

void ImportScreen::revealLater(QWidget* part) {
    // A zero timer fires once control is back in the event loop, so changes of visibility made by
    // the current handler are done by then. With `this` as context, the call is dropped if the
    // screen is deleted first; the part has a guard of its own.
    QTimer::singleShot(0, this, [this, part = QPointer<QWidget>(part)] {
        if (!part || !part->isVisible())
            return;
        // A widget that was just shown may still have its old geometry. Activating the layout
        // places it now, so the scroll goes to the right position.
        scroll_->widget()->layout()->activate();
        // Room below it for the snackbar that reports the same outcome.
        scroll_->ensureWidgetVisible(part, 0, 80);
    });
}

// Sets every widget from the whole state, not from what changed, so it may run at any time and as
// often as needed.
void ImportScreen::rebuild() {
    const ImportPipeline& state = *pipeline_;
    progress_->setVisible(state.busy());
    // The pipeline's format is optional: while it is empty, it equals no tile's format and none is
    // selected.
    for (ImportSourceTile* tile : tiles_)
        tile->setSelected(state.format() == tile->format());

    fileCard_->setVisible(state.format().has_value());
    const bool hasFile = state.filePath().has_value();
    fileRow_->setVisible(hasFile);
    const QString name = state.fileName().value_or(QString());
    fileName_->setToolTip(name);
    fileName_->setFullText(name);
    pick_->setText(hasFile ? QStringLiteral("Andere Datei") : QStringLiteral("Datei wählen"));
    import_->setVisible(hasFile);
    // During an import the button stays visible but disabled, and the spinner takes the place of
    // the symbol.
    import_->setEnabled(!state.busy());
    importIcon_->setVisible(!state.busy());
    importSpinner_->setVisible(state.busy());
    importLabel_->setText(state.busy() ? QStringLiteral("Importiere...") : QStringLiteral("Importieren"));
    import_->setAccessibleName(importLabel_->text());
    // Its label is a child of its own: the button is never narrower than symbol and label.
    import_->setMinimumWidth(import_->layout()->sizeHint().width() + 8);
    // Keeps both buttons in the row equally high, as this one has no text of its own to give it a
    // height.
    import_->setMinimumHeight(pick_->sizeHint().height());
    hint_->setVisible(state.format() && *state.format() != ImportFormat::vaultFile);

    // The text is compared with what the label still shows, so a failure scrolls into view once
    // and not again on each later state change with the same message. isHidden() is used since
    // isVisible() would also be false whenever the screen itself is not shown.
    const QString message = state.message().value_or(QString());
    const QString success = QString::number(state.importedCount()) + QStringLiteral(" Einträge importiert");
    // A new failure appears below the file card, on a small window out of sight.
    const bool newMessage = state.message() && (messageCard_->isHidden() || message != messageLabel_->text());
    // Must stay after the comparison above, which relies on the old visibility and the old text.
    messageCard_->setVisible(state.message().has_value());
    messageLabel_->setText(message);
    successCard_->setVisible(state.importedCount() > 0);
    successLabel_->setText(success);
    if (newMessage)
        revealLater(messageCard_);
    // Needed on each change of state, as the colours of the import button depend on whether an
    // import runs.
    applyColors();
}

// The style sheets and glyph icons hold fixed colour values and do not follow the palette, so they
// are all written anew after a theme change.
void ImportScreen::applyColors() {
    const ThemeColors& colors = ThemeColors::of(this);
    tint(hint_, hintIcon_, hintText_, ThemeColors::of(this).warning, colors.onSurface);
    tint(messageCard_, messageIcon_, messageLabel_, ThemeColors::of(this).error, ThemeColors::of(this).error);
    tint(successCard_, successIcon_, successLabel_, ThemeColors::of(this).primary, colors.onSurface);
    fileIcon_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colors.primary)));
    clearFile_->setIcon(glyphIcon(icons::close, colors.secondaryText));
    pick_->setIcon(glyphIcon(icons::folderOpen, colors.primary));
    // The disabled button of a running import gets the muted text colour. Symbol, label and
    // spinner are separate children and must each be given it.
    const QColor onButton = pipeline_->busy() ? colors.secondaryText : colors.onPrimary;
    importIcon_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(onButton)));
    importLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(onButton)));
    importSpinner_->setColor(onButton);
}

void ImportScreen::changeEvent(QEvent* event) {
    Page::changeEvent(event);
    // Such an event can arrive while the constructor is still at work, when applyColors() would
    // use widgets that do not exist yet.
    if (event->type() == QEvent::PaletteChange && messageLabel_)
        applyColors();
}

}  // namespace lockmere
