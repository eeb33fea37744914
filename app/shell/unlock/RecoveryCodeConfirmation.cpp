/*
 * Checks that a recovery code was written down by asking for some of its words. The constructor
 * draws the positions and builds one field for each, so asked_ and fields_ run in parallel and
 * share an index. Enter in a field and the confirm button both lead to confirmRecoveryWords(),
 * which either shows the first mismatch or hands over to the confirmation callback.
 */
#include "app/shell/unlock/RecoveryCodeConfirmation.h"

#include "app/platform/Environment.h"
#include "app/shell/unlock/RecoveryCodeView.h"
#include "app/ui/clipboard/SecretSelection.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <vector>

namespace lockmere {

namespace {

constexpr char16_t kTextFieldsIcon = 0xe262;  // text_fields

// An ordinary generator is enough: the positions only vary the question, they protect nothing.
QList<int> drawPositions(int wordCount) {
    // Shuffling the full list of positions and taking its head gives distinct positions without
    // redrawing. With 24 words and a shuffle starting 17, 4, 9, the result is 4, 9, 17, which the
    // view labels as words 5, 10 and 18.
    std::vector<int> positions(static_cast<std::size_t>(wordCount));
    std::iota(positions.begin(), positions.end(), 0);
    const std::optional<unsigned> seed = Environment::current().part<RecoveryCodeConfirmation::Seed>().value;
    // A set seed makes the draw repeatable; without one, a single value from the random device
    // starts the generator.
    std::mt19937 generator(seed ? *seed : std::random_device{}());
    std::shuffle(positions.begin(), positions.end(), generator);
    // The minimum keeps the end iterator inside the list: a code of two words gives two positions,
    // an empty code none.
    QList<int> asked(positions.begin(), positions.begin() + std::min(3, wordCount));
    std::sort(asked.begin(), asked.end());
    return asked;
}

}  // namespace

RecoveryCodeConfirmation::RecoveryCodeConfirmation(QString code, std::function<void()> onConfirmed,
                                                   std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), code_(std::move(code)), onConfirmed_(std::move(onConfirmed)), onBack_(std::move(onBack)) {
    setObjectName(QStringLiteral("recoveryCodeConfirmation"));
    // Drawn before the fields are built, because the loop below creates its captions and fields
    // from this list.
    asked_ = drawPositions(static_cast<int>(RecoveryCodeView::wordsOf(code_).size()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* intro =
        new QLabel(QStringLiteral("Bestaetige, dass du den Code notiert hast. Gib die folgenden Woerter ein:"), this);
    intro->setProperty("role", QStringLiteral("secondary"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    for (int position : asked_) {
        const QString label = QStringLiteral("Wort Nr. ") + QString::number(position + 1);
        // The number stays above the field once a word is typed (the placeholder goes).
        auto* caption = new QLabel(label, this);
        caption->setProperty("role", QStringLiteral("secondary"));
        auto* group = new QVBoxLayout;
        group->setSpacing(4);
        group->addWidget(caption);
        auto* field = new QLineEdit(this);
        caption->setBuddy(field);
        field->setPlaceholderText(label);
        field->setAccessibleName(label);
        SecretSelection::protect(field);
        field->addAction(glyphIcon(kTextFieldsIcon), QLineEdit::LeadingPosition);
        field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        // Enter in one field checks all of them, just like the button.
        connect(field, &QLineEdit::returnPressed, this, &RecoveryCodeConfirmation::confirmRecoveryWords);
        fields_.append(field);
        group->addWidget(field);
        layout->addLayout(group);
    }

    // The label's text doubles as the error state: errorMessage() reads it, and empty text means
    // no error.
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("recoveryConfirmationError"));
    error_->setProperty("role", QStringLiteral("error"));
    error_->setWordWrap(true);
    error_->hide();
    layout->addWidget(error_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    back_ = new QPushButton(QStringLiteral("Zurueck"), this);
    back_->setProperty("variant", QStringLiteral("text"));
    back_->setCursor(Qt::PointingHandCursor);
    connect(back_, &QPushButton::clicked, this, [this] {
        if (onBack_)
            onBack_();
    });
    buttons->addWidget(back_);
    buttons->addStretch(1);
    confirm_ = new QPushButton(QStringLiteral("Bestaetigen"), this);
    confirm_->setCursor(Qt::PointingHandCursor);
    connect(confirm_, &QPushButton::clicked, this, &RecoveryCodeConfirmation::confirmRecoveryWords);
    buttons->addWidget(confirm_);
    layout->addLayout(buttons);
}

// The fields are child widgets, which QWidget's destructor releases only after this body, so the
// pointers are still valid here.
RecoveryCodeConfirmation::~RecoveryCodeConfirmation() {
    for (QLineEdit* field : fields_)
        field->clear();
}

std::optional<QString> RecoveryCodeConfirmation::errorMessage() const {
    return error_->text().isEmpty() ? std::nullopt : std::optional<QString>(error_->text());
}

void RecoveryCodeConfirmation::confirmRecoveryWords() {
    // Split by the same function that gave the word count for the draw, so the positions fit this
    // list.
    const QStringList words = RecoveryCodeView::wordsOf(code_);
    for (int i = 0; i < asked_.size(); ++i) {
        const int position = asked_.at(i);
        // value() gives an empty string for a position outside the list, where at() would assert.
        const QString expected = words.value(position).trimmed().toLower();
        const QString typed = fields_.at(i)->text().trimmed().toLower();
        if (typed != expected) {
            // Position 4 is reported as word 5. The loop ends here, so a second wrong word is
            // named only after the first is corrected, and the callback does not run.
            error_->setText(QStringLiteral("Wort ") + QString::number(position + 1) + QStringLiteral(" stimmt nicht."));
            error_->show();
            return;
        }
    }
    // The callback may replace this view; nothing of it is touched afterwards.
    if (onConfirmed_)
        onConfirmed_();
}

}  // namespace lockmere
