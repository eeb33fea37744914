/*
 * Edits a working copy of the vault's category names. addCategory and removeCategory change only
 * edited_ and then have rebuildList recreate the rows, so the rows are a pure picture of that
 * list. Saving starts storeCategories as a detached coroutine, which passes the list to the
 * source, tells the opener, and closes the dialog on success. The dialog may be destroyed while
 * the save is pending, so the coroutine works with guarded pointers and its own copy of the
 * callback.
 */
#include "app/entries/categories/CategoryEditorDialog.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/FailureLog.h"
#include "app/entries/EntriesLog.h"
#include "app/entries/EntryFailureText.h"
#include "app/entries/dialogs/CloseDialog.h"
#include "app/entries/source/EntrySource.h"
#include "app/entries/tags/TagList.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace lockmere {

CategoryEditorDialog::CategoryEditorDialog(EntrySource* source, std::function<void()> onSaved, QWidget* parent)
    : AppDialog(parent, QStringLiteral("Kategorien")), source_(source), onSaved_(std::move(onSaved)) {
    setObjectName(QStringLiteral("categoryEditorDialog"));
    // Without a source or its loaded data the dialog starts with an empty list.
    if (source_ && source_->data())
        edited_ = source_->data()->categories;

    auto* content = new QWidget(this);
    content->setFixedWidth(300);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* addRow = new QHBoxLayout;
    input_ = new QLineEdit(content);
    input_->setPlaceholderText(QStringLiteral("Neue Kategorie..."));
    connect(input_, &QLineEdit::returnPressed, this, &CategoryEditorDialog::addCategory);
    addRow->addWidget(input_, 1);
    auto* add = new IconActionButton(icons::add, QStringLiteral("Kategorie hinzufuegen"), [this] { addCategory(); });
    add->setPrimaryColored(true);
    addRow->addWidget(add);
    layout->addLayout(addRow);

    auto* scroll = new QScrollArea(content);
    scroll_ = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(320);
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    scroll->setWidget(list_);
    layout->addWidget(scroll);
    setBody(content);

    // Both actions run their own code instead of closing the dialog with a result.
    QPushButton* cancel = addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, ActionStyle::text);
    // This drops every connection from the button's click to this dialog, so it must run before
    // the new connection is made, or it would remove that one too.
    disconnect(cancel, &QPushButton::clicked, this, nullptr);
    connect(cancel, &QPushButton::clicked, this, [this] { closeDialog(this); });
    QPushButton* save = addAction(QStringLiteral("Speichern"), QDialog::Accepted, ActionStyle::filled);
    disconnect(save, &QPushButton::clicked, this, nullptr);
    connect(save, &QPushButton::clicked, this, &CategoryEditorDialog::saveCategories);
    rebuildList();
}

CategoryEditorDialog::~CategoryEditorDialog() { input_->clear(); }

void CategoryEditorDialog::rebuildList() {
    // takeAt hands over the layout item, which is deleted at once, but not its widget. The row is
    // deleted later, because removeCategory gets here from the click of a button inside that row,
    // and that button must survive its own handler.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    for (const QString& name : edited_) {
        auto* row = new QWidget(list_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 0, 0, 0);
        auto* label = new QLabel(name, row);
        label->setTextFormat(Qt::PlainText);
        label->setFont(AppFonts::text(14));
        line->addWidget(label, 1);
        // The name is captured by value: the loop variable refers into edited_, which changes with
        // the next addition or removal.
        auto* remove = new IconActionButton(
            icons::deleteOutline, QStringLiteral("Kategorie loeschen"), [this, name] { removeCategory(name); },
            ThemeColors::of(this).error, row);
        line->addWidget(remove);
        listLayout_->addWidget(row);
    }
}

void CategoryEditorDialog::addCategory() {
    // With no result, the list and the typed text stay as they are, so the input can be corrected.
    const std::optional<QStringList> added = categoriesWithAdded(edited_, input_->text());
    if (!added)
        return;
    // The one name the list did not hold before.
    const qsizetype index = std::distance(
        added->begin(),
        std::find_if(added->begin(), added->end(), [this](const QString& name) { return !edited_.contains(name); }));
    // The index has to be found before this assignment, since the search compares against the old
    // list. With A, B before and A, B, C after, it is 2, which is also the row's place in the
    // layout.
    edited_ = *added;
    input_->clear();
    rebuildList();
    // On a long list the new row lies below the visible part: scroll it into view.
    if (QLayoutItem* item = listLayout_->itemAt(static_cast<int>(index))) {
        // Guarded, because another rebuild may delete the row before the timer fires.
        QPointer<QWidget> row = item->widget();
        // The zero timer puts the scrolling off until control is back in the event loop, after
        // this rebuild has finished.
        QTimer::singleShot(0, this, [this, row] {
            if (!row)
                return;
            // The list's new height first, or the row still lies beyond the scroll range.
            list_->resize(list_->width(), qMax(list_->sizeHint().height(), scroll_->viewport()->height()));
            scroll_->ensureWidgetVisible(row, 0, 0);
        });
    }
}

void CategoryEditorDialog::removeCategory(const QString& name) {
    edited_.removeOne(name);
    rebuildList();
}

void CategoryEditorDialog::saveCategories() {
    runDetached(storeCategories(), QStringLiteral("CategoryEditorDialog: save"));
}

QCoro::Task<void> CategoryEditorDialog::storeCategories() {
    QPointer<CategoryEditorDialog> self(this);
    QPointer<EntrySource> source = source_;
    // Copied into the coroutine, because onSaved_ is gone if the dialog is destroyed during the
    // wait.
    const std::function<void()> onSaved = onSaved_;
    std::optional<QString> failure;
    try {
        if (!source)
            throw std::runtime_error("no vault service");
        QCoro::Task<void> saving = source->saveCategories(edited_);
        co_await saving;
    } catch (const std::exception& e) {
        logFailure(lcEntries(), QStringLiteral("Saving the categories"), e);
        failure = entryFailureText(EntryAction::saveCategories, e);
    }
    // The list reached the vault's memory even when the save failed: the opener shows it.
    if (onSaved)
        onSaved();
    // Checked only after the callback, so the opener is told even when the dialog no longer
    // exists, and a dialog destroyed by the callback itself is noticed too.
    if (!self)
        co_return;
    // A failed save leaves the dialog open with the edited list, so saving can be tried again.
    if (failure) {
        showSnackbar(self, *failure, 4000);
        co_return;
    }
    self->accept();
}

}  // namespace lockmere
