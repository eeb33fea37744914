/*
 * Keeps one row for each entry that has a configuration and computes its code lazily: a request
 * compares the current time step with the one stored in the row and recomputes only when they
 * differ. The cache fields are mutable because data() and code() are const yet may fill them.
 * Painting pulls codes through data(), while refreshCodes tells the view which rows need to be
 * painted again. A reset replaces the rows and with them every cached code.
 */
#include "app/entries/otp/OtpListModel.h"

#include "app/core/crypto/Wipe.h"
#include "app/core/time/Clock.h"
#include "app/entries/otp/Totp.h"

namespace lockmere {

QString OtpListModel::displayText(const std::optional<QString>& code) {
    const QString text = code ? *code : kOtpCodePlaceholder.toString();
    if (text.size() < 4)
        return text;
    const qsizetype half = text.size() / 2;
    return text.left(half) + QLatin1Char(' ') + text.mid(half);
}

bool OtpListModel::setEntries(const QList<VaultEntry>& entries) {
    QList<Row> rows;
    for (const VaultEntry& entry : entries) {
        if (!entry.otp)
            continue;
        Row row;
        // Only these three fields of the key are filled, so a changed title or secret is noticed
        // only if modifiedAt changes with it.
        row.key.id = entry.id;
        row.key.modifiedAt = entry.modifiedAt;
        row.key.favorite = entry.favorite;
        row.title = entry.title;
        row.username = entry.username.value_or(QString());
        row.category = entry.category.value_or(QStringLiteral("Sonstiges"));
        row.otp = *entry.otp;
        rows.append(std::move(row));
    }
    const bool same =
        rows.size() == rows_.size() &&
        std::equal(rows.begin(), rows.end(), rows_.begin(), [](const Row& a, const Row& b) { return a.key == b.key; });
    if (same) {
        // The new rows are dropped in favour of the present ones, which keep their cached codes.
        for (Row& row : rows)
            wipe(row.otp.secret);
        return false;
    }
    // Views must hear of the reset before the old rows are touched, since their indexes stop being
    // valid here.
    beginResetModel();
    for (Row& row : rows_) {
        wipe(row.otp.secret);
        if (row.code)
            wipe(*row.code);
    }
    rows_ = std::move(rows);
    ++resets_;
    endResetModel();
    return true;
}

int OtpListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant OtpListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& row = rows_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return row.title;
        case UsernameRole:
            return row.username;
        case CategoryRole:
            return row.category;
        case PeriodRole:
            return row.otp.period;
        case CodeTextRole:
            return displayText(code(index.row()));
        case IdRole:
            return row.key.id;
        default:
            return {};
    }
}

QString OtpListModel::entryId(int row) const { return row >= 0 && row < rows_.size() ? rows_[row].key.id : QString(); }

QString OtpListModel::title(int row) const { return row >= 0 && row < rows_.size() ? rows_[row].title : QString(); }

qint64 OtpListModel::stepAt(const TotpConfig& otp, qint64 nowMs) {
    // A period that cannot divide gives the constant step 0, so such a row is computed once and
    // not again.
    if (otp.period <= 0)
        return 0;
    // With a period of 30, second 59 is in step 1 and second 60 in step 2; second -1 and second
    // -30 are both in step -1, and second -31 is in step -2.
    const qint64 seconds = unixSeconds(nowMs);
    // Floor division, so that times before 1970 change step at the right moment too.
    return seconds >= 0 ? seconds / otp.period : -((-seconds + otp.period - 1) / otp.period);
}

void OtpListModel::compute(const Row& row, qint64 step) const {
    ++computations_;
    // Step and flag are set before the attempt, so a failure is cached too and is not tried again
    // until the next step.
    row.step = step;
    row.computed = true;
    if (row.code)
        wipe(*row.code);
    try {
        row.code = currentTotpCode(row.otp).code;
    } catch (const std::exception&) {
        row.code.reset();  // no code for this configuration: the placeholder shows
    }
}

std::optional<QString> OtpListModel::code(int index) const {
    if (index < 0 || index >= rows_.size())
        return std::nullopt;
    const Row& row = rows_[index];
    const qint64 step = stepAt(row.otp, Clock::nowMs());
    if (!row.computed || row.step != step)
        compute(row, step);
    return row.code;
}

void OtpListModel::refreshCodes(int first, int last) {
    // Clamping makes any range acceptable; for an empty list last becomes -1 and the loop does not
    // run.
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(rows_.size()) - 1);
    const qint64 now = Clock::nowMs();
    for (int i = first; i <= last; ++i) {
        const Row& row = rows_[i];
        const qint64 step = stepAt(row.otp, now);
        // Covers rows that a paint or a copy has already brought up to date in this step.
        if (row.computed && row.step == step)
            continue;
        const std::optional<QString> before = row.computed ? row.code : std::nullopt;
        const bool wasComputed = row.computed;
        compute(row, step);
        if (!wasComputed || row.code != before)
            emit dataChanged(index(i), index(i), {CodeTextRole});
    }
}

}  // namespace lockmere
