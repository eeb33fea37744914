/*
 * Shows a recovery code as numbered word cells and copies it on request. The constructor splits
 * the code once for the grid, while copying uses the unsplit text, so its original spacing is
 * kept. The copy runs as a detached coroutine that can outlive the view, so it works on its own
 * copies of the code and callback.
 */
#include "app/shell/unlock/RecoveryCodeView.h"

#include "app/core/async/Detached.h"
#include "app/core/errors/FailureLog.h"
#include "app/shell/ShellLog.h"
#include "app/ui/clipboard/ClipboardService.h"
#include "app/ui/dialogs/SnackbarHost.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/ElidedLabel.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace lockmere {

namespace {

QFont monospaceFont() {
    QFont font = AppFonts::text(14, QFont::Medium);
    // Replaces only the families; size and weight stay those of the app font. The style hint lets
    // Qt choose another fixed-width font if neither family is installed.
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

QWidget* wordCell(int number, const QString& word, QWidget* parent) {
    auto* cell = new QFrame(parent);
    // The cells share this name because the style sheet of the surrounding box addresses them by
    // it.
    cell->setObjectName(QStringLiteral("recoveryWordCell"));
    cell->setMinimumHeight(34);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    auto* index = new QLabel(QString::number(number) + QLatin1Char('.'), cell);
    index->setProperty("role", QStringLiteral("secondary"));
    index->setFont(AppFonts::text(12));
    row->addWidget(index);
    auto* text = new ElidedLabel(word, cell);
    text->setObjectName(QStringLiteral("recoveryWord"));
    text->setFont(monospaceFont());
    // The stretch gives the word the width left beside its number.
    row->addWidget(text, 1);
    return cell;
}

}  // namespace

QStringList RecoveryCodeView::wordsOf(const QString& code) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Trimming comes first because a leading blank would yield an empty first word. Text that is
    // empty afterwards is handled separately, since splitting it would give a list with one empty
    // entry. "  alpha \n beta " becomes "alpha", "beta".
    const QString trimmed = code.trimmed();
    return trimmed.isEmpty() ? QStringList() : trimmed.split(blanks);
}

// words_ is computed from the member code_, not from the moved-from parameter. This relies on
// code_ being declared before words_ in the class.
RecoveryCodeView::RecoveryCodeView(QString code, std::function<void()> onCopied, QWidget* parent)
    : QWidget(parent), code_(std::move(code)), words_(wordsOf(code_)), onCopied_(std::move(onCopied)) {
    setObjectName(QStringLiteral("recoveryCodeView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    const ThemeColors& colors = ThemeColors::of(this);
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("recoveryCodeBox"));
    box->setStyleSheet(QStringLiteral("#recoveryCodeBox { background: %1; border: 1px solid %2; border-radius: 12px; }"
                                      "#recoveryWordCell { background: %3; border: 1px solid %4; border-radius: 8px; }")
                           .arg(cssColor(withOpacity(ThemeColors::of(this).primary, 0.08)),
                                cssColor(withOpacity(ThemeColors::of(this).primary, 0.30)), cssColor(colors.surface),
                                cssColor(colors.outline)));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // Fills row by row: index 7 is labelled 8 and lands in row 2, column 1, both counted from 0.
    for (int i = 0; i < words_.size(); ++i)
        grid->addWidget(wordCell(i + 1, words_.at(i), box), i / 3, i % 3);
    for (int column = 0; column < 3; ++column)
        grid->setColumnStretch(column, 1);
    layout->addWidget(box);

    copy_ =
        new QPushButton(glyphIcon(icons::contentCopy, ThemeColors::of(this).primary), QStringLiteral("Kopieren"), this);
    copy_->setProperty("variant", QStringLiteral("outlined"));
    copy_->setCursor(Qt::PointingHandCursor);
    connect(copy_, &QPushButton::clicked, this,
            [this] { runDetached(copyRecoveryCode(), QStringLiteral("RecoveryCodeView: copy")); });
    layout->addWidget(copy_);
}

QCoro::Task<void> RecoveryCodeView::copyRecoveryCode() {
    // After the wait the view may be gone, so nothing below reads a member without checking self
    // first.
    QPointer<RecoveryCodeView> self(this);
    const QString code = code_;
    std::function<void()> onCopied = onCopied_;
    // The flag keeps the callback outside the try block, so an exception thrown by it is not
    // logged or shown as a failed copy.
    bool copied = false;
    try {
        co_await ClipboardService::copyWithAutoClear(code, kClearSeconds);
        copied = true;
    } catch (const std::exception& e) {
        logFailure(lcShell(), QStringLiteral("RecoveryCodeView: copy"), e);
    }
    if (copied) {
        // Runs even if the view was closed in the meantime, since the callback was copied
        // beforehand.
        if (onCopied)
            onCopied();
        co_return;
    }
    if (self)
        showSnackbar(self, QStringLiteral("Kopieren fehlgeschlagen — Recovery-Code bitte manuell notieren!"), 6000,
                     {.background = brand::danger});
}

}  // namespace lockmere
