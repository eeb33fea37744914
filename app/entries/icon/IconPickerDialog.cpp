/*
 * Lets the user choose a symbol or type an icon address, and hands the choice back to a waiting
 * coroutine. The constructor builds a tab bar and a page stack whose indices must match: 0 is the
 * symbol grid, 1 the URL field. Both ways of confirming write result_ before they call accept(),
 * because pick reads it once the awaited dialog has finished. Cancelling leaves result_ unset,
 * which is not the same as a result whose iconUrl is unset.
 */
#include "app/entries/icon/IconPickerDialog.h"

#include "app/entries/dialogs/CloseDialog.h"
#include "app/entries/icon/IconChoice.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace lockmere {

namespace {
// Five cells with their gaps and the scroll bar fit the narrowest dialog (332 px wide).
constexpr int kCellSize = 50;
constexpr int kCellGap = 6;
}  // namespace

IconPickerDialog::IconPickerDialog(QWidget* parent, const std::optional<QString>& currentUrl)
    : AppDialog(parent, QStringLiteral("Symbol wählen")) {
    setObjectName(QStringLiteral("iconPickerDialog"));
    const ThemeColors& colors = ThemeColors::of(parent);
    auto* content = new QWidget(this);
    content->setFixedHeight(400);
    // Five cells and their four gaps take 5 * 50 + 4 * 6 = 274 px; the last 8 px are room for the
    // scroll bar, 282 px in all.
    content->setMinimumWidth(5 * kCellSize + 4 * kCellGap + 8);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    layout->addWidget(buildTabs(colors, content));

    // The stack has to exist before the two page builders run, since both use pages_ as the parent
    // of what they create. The order of the addWidget calls fixes the page indices.
    pages_ = new QStackedWidget(content);
    pages_->addWidget(buildSymbolPage(colors));
    pages_->addWidget(buildUrlPage(currentUrl));
    layout->addWidget(pages_, 1);
    setBody(content);

    QPushButton* cancel = addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, ActionStyle::text);
    // A null slot drops all connections from clicked to this dialog, so that whatever addAction
    // connected cannot run beside closeDialog.
    disconnect(cancel, &QPushButton::clicked, this, nullptr);
    connect(cancel, &QPushButton::clicked, this, [this] { closeDialog(this); });
    save_ = addAction(QStringLiteral("Speichern"), QDialog::Accepted, ActionStyle::filled);
    save_->setObjectName(QStringLiteral("iconSave"));
    // Here a leftover connection that accepts the dialog would defeat saveIconUrl, which must be
    // able to refuse an empty input and leave the dialog open.
    disconnect(save_, &QPushButton::clicked, this, nullptr);
    connect(save_, &QPushButton::clicked, this, &IconPickerDialog::saveIconUrl);
    // url_ is set by buildUrlPage, so this connection can only be made after the pages are built.
    // Return and the button take the same path and the same check.
    connect(url_, &QLineEdit::returnPressed, this, &IconPickerDialog::saveIconUrl);

    // Connected last, because the lambda uses pages_ and save_. QTabBar already emits
    // currentChanged when its first tab is added, before this connection exists, so the button's
    // starting state is set by hand below.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        pages_->setCurrentIndex(index);
        save_->setVisible(index == 1);
    });
    save_->setVisible(false);
}

QTabBar* IconPickerDialog::buildTabs(const ThemeColors& colors, QWidget* content) {
    tabs_ = new QTabBar(content);
    tabs_->setObjectName(QStringLiteral("iconTabs"));
    tabs_->addTab(QStringLiteral("Symbole"));
    tabs_->addTab(QStringLiteral("URL"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    // %2 occurs twice and both are replaced, giving the selected tab's text and underline one
    // colour. The transparent border on the other tabs has the same 2 px, so the text does not
    // jump when the selection changes.
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 10px; background: transparent; color: %1; "
                                        "border-bottom: 2px solid transparent; }"
                                        "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }")
                             .arg(cssColor(colors.secondaryText), cssColor(colors.primary)));
    return tabs_;
}

// Six rows of five do not fit the page: they scroll, centred, with their gaps kept.
QWidget* IconPickerDialog::buildSymbolPage(const ThemeColors& colors) {
    auto* gridScroll = new QScrollArea(pages_);
    gridScroll->setFrameShape(QFrame::NoFrame);
    gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid widget takes the viewport's width, which gives the layout the spare room it needs
    // to centre the columns.
    gridScroll->setWidgetResizable(true);
    gridScroll->viewport()->setAutoFillBackground(false);
    auto* grid = new QWidget(gridScroll);
    grid->setObjectName(QStringLiteral("iconSymbols"));
    grid->setAutoFillBackground(false);
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(kCellGap);
    gridLayout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const QList<IconChoice>& choices = iconChoices();
    for (int i = 0; i < choices.size(); ++i) {
        QToolButton* cell = symbolCell(choices[i], colors, grid);
        // Fills row by row: choice 7 goes to row 7 / 5 = 1, column 7 % 5 = 2.
        gridLayout->addWidget(cell, i / 5, i % 5);
    }
    gridScroll->setWidget(grid);
    return gridScroll;
}

QToolButton* IconPickerDialog::symbolCell(const IconChoice& choice, const ThemeColors& colors, QWidget* grid) {
    auto* cell = new QToolButton(grid);
    cell->setText(QString(QChar(choice.symbol)));
    cell->setFont(AppFonts::icon(26));
    cell->setToolTip(choice.label);
    cell->setAccessibleName(choice.label);
    cell->setFixedSize(kCellSize, kCellSize);
    cell->setCursor(Qt::PointingHandCursor);
    cell->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; border: 1px solid %2; border-radius: 10px; "
                       "background: transparent; }"
                       "QToolButton:hover { background: %3; }")
            .arg(cssColor(colors.primary), cssColor(colors.outline), cssColor(withOpacity(colors.primary, 0.10))));
    // Every cell shares one slot and does not say which symbol was clicked, since the result is
    // the same for all of them.
    connect(cell, &QToolButton::clicked, this, &IconPickerDialog::chooseIconSymbol);
    return cell;
}

QWidget* IconPickerDialog::buildUrlPage(const std::optional<QString>& currentUrl) {
    auto* urlPage = new QWidget(pages_);
    auto* urlLayout = new QVBoxLayout(urlPage);
    urlLayout->setContentsMargins(0, 0, 0, 0);
    urlLayout->setSpacing(12);
    auto* intro = new QLabel(QStringLiteral("Favicon-URL oder Webseiten-URL eingeben:"), urlPage);
    intro->setProperty("role", QStringLiteral("muted"));
    intro->setWordWrap(true);
    urlLayout->addWidget(intro);
    // An absent address and an empty one both start with an empty field.
    url_ = new QLineEdit(currentUrl.value_or(QString()), urlPage);
    url_->setObjectName(QStringLiteral("iconUrl"));
    url_->setPlaceholderText(QStringLiteral("https://www.beispiel.de"));
    url_->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    url_->addAction(glyphIcon(icons::link), QLineEdit::LeadingPosition);
    urlLayout->addWidget(url_);
    auto* note = new QLabel(
        QStringLiteral("Das Favicon wird automatisch geladen, wenn eine Webseiten-URL angegeben wird."), urlPage);
    note->setProperty("role", QStringLiteral("muted"));
    note->setWordWrap(true);
    urlLayout->addWidget(note);
    urlLayout->addStretch(1);
    return urlPage;
}

// The child widgets are destroyed in the base destructor, after this body. A currentChanged
// emitted during that teardown would run the lambda on pages_ and save_ when they may already be
// gone.
IconPickerDialog::~IconPickerDialog() { tabs_->disconnect(this); }

void IconPickerDialog::chooseIconSymbol() {
    result_ = IconPickerResult{std::nullopt};
    accept();
}

// Text of nothing but spaces counts as empty and keeps the dialog open. Anything else is accepted
// as typed, without a check that it is an address.
void IconPickerDialog::saveIconUrl() {
    const QString url = url_->text().trimmed();
    if (url.isEmpty())
        return;
    result_ = IconPickerResult{url};
    accept();
}

QCoro::Task<std::optional<IconPickerResult>> IconPickerDialog::pick(QWidget* parent,
                                                                    std::optional<QString> currentUrl) {
    // The dialog can be destroyed while the coroutine is suspended, for instance together with its
    // parent. The QPointer is then null, and pick returns no result instead of touching freed
    // memory.
    QPointer<IconPickerDialog> dialog = new IconPickerDialog(parent, currentUrl);
    const int answer = co_await openDialog(dialog);
    std::optional<IconPickerResult> result;
    if (dialog) {
        if (answer == QDialog::Accepted)
            result = dialog->result();
        // The result has been copied out by now. Deletion waits for the event loop, so the dialog
        // is not destroyed under a call of its own that is still running.
        dialog->deleteLater();
    }
    co_return result;
}

}  // namespace lockmere
