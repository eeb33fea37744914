/*
 * Builds the dialog that guards a deletion behind typing the entry's title. Each edit of the input
 * runs the comparison again and switches the delete button, and Enter goes through the same
 * comparison before it accepts. Closing passes through done(), which cuts the input's signals and
 * empties it before the base class finishes.
 */
#include "app/entries/detail/DeleteEntryConfirmDialog.h"

#include "app/entries/detail/EntryDetailContent.h"
#include "app/ui/theme/ThemeColors.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lockmere {

DeleteEntryConfirmDialog::DeleteEntryConfirmDialog(QWidget* parent, const QString& entryTitle)
    : AppDialog(parent, QStringLiteral("Eintrag löschen?")), title_(entryTitle) {
    setMessage(
        QStringLiteral("Dieser Eintrag wird unwiderruflich entfernt (mit \"Rückgängig\" kurz "
                       "wiederherstellbar).\n\nGib zur Bestätigung den Titel ein:"));

    auto* titleBox = new QLabel(entryTitle, this);
    // Shows the title literally, so the user sees exactly the characters to type even if they look
    // like markup.
    titleBox->setTextFormat(Qt::PlainText);
    titleBox->setObjectName(QStringLiteral("deleteTitleBox"));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(14);
    titleBox->setFont(mono);
    titleBox->setWordWrap(true);
    titleBox->setStyleSheet(QStringLiteral("#deleteTitleBox { background: %1; border-radius: 6px; padding: 8px; }")
                                .arg(cssColor(withOpacity(ThemeColors::of(parent).onSurface, 0.08))));
    setBody(titleBox);

    input_ = new QLineEdit(this);
    input_->setPlaceholderText(QStringLiteral("Titel eingeben..."));
    setBody(input_);

    addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, ActionStyle::text);
    delete_ = addAction(QStringLiteral("Löschen"), QDialog::Accepted, ActionStyle::destructive);
    delete_->setStyleSheet(QStringLiteral("QPushButton:disabled { background: %1; color: %2; }")
                               .arg(cssColor(withOpacity(ThemeColors::of(this).error, 0.3)),
                                    cssColor(withOpacity(ThemeColors::of(parent).onError, 0.7))));

    connect(input_, &QLineEdit::textChanged, this, &DeleteEntryConfirmDialog::updateButton);
    // Enter in the input does not depend on the button's enabled state, so the titles are compared
    // again here.
    connect(input_, &QLineEdit::returnPressed, this, [this] {
        if (titleConfirmationMatches(input_->text(), title_))
            done(QDialog::Accepted);
    });
    // No textChanged has fired yet, so the button's first state has to be set by hand.
    updateButton();
    // Focus is requested once control is back in the event loop; with input_ as context the call
    // is dropped if the input is destroyed first.
    QTimer::singleShot(0, input_, [input = input_] { input->setFocus(); });
}

// Covers a dialog destroyed without passing through done().
DeleteEntryConfirmDialog::~DeleteEntryConfirmDialog() { input_->clear(); }

void DeleteEntryConfirmDialog::done(int result) {
    // Must come before clear(), which would otherwise emit textChanged and run updateButton while
    // closing.
    disconnect(input_, nullptr, this, nullptr);
    input_->clear();
    AppDialog::done(result);
}

void DeleteEntryConfirmDialog::updateButton() { delete_->setEnabled(titleConfirmationMatches(input_->text(), title_)); }

}  // namespace lockmere
