/*
 * Merges two copies of a vault by comparing each entry's modifiedAt with the time in their common
 * base. The first pass walks the local entries and settles every id they contain, including
 * conflicts; the second adds what only the remote side has. A last sweep drops repeated conflict
 * copies, then categories, settings and generator history are joined. The inputs are only read.
 */
#include "app/core/model/VaultMerge.h"

#include <QCryptographicHash>

#include <algorithm>

namespace lockmere {

namespace {

constexpr qsizetype kMergedHistoryLimit = 20;

// A UUID-shaped id made from the losing version (its id and time): the same conflict merged on
// two devices yields the same copy, which then travels as one entry.
QString conflictCopyId(const VaultEntry& loser) {
    // For id "a" and time 5 the hashed text is "conflict:a:5". Changing this format would make
    // devices with different builds produce different copies of one conflict.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QStringLiteral("conflict:%1:%2").arg(loser.id).arg(loser.modifiedAt).toUtf8());
    QByteArray b = hash.result().left(16);
    // Sets the UUID version to 4 and, two bytes on, the standard variant: 0xAB becomes 0x4B, and
    // 0xFF becomes 0xBF.
    b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(b.toHex());
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-') +
           hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

// The copy keeps the loser's modifiedAt and other fields, so equal losers give equal copies on
// both devices.
VaultEntry conflictCopy(const VaultEntry& loser) {
    VaultEntry copy = loser;
    copy.id = conflictCopyId(loser);
    copy.title = loser.title + QLatin1String(kConflictTitleSuffix);
    return copy;
}

QHash<QString, qsizetype> indexById(const QList<VaultEntry>& entries) {
    QHash<QString, qsizetype> index;
    index.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        index.insert(entries[i].id, i);  // a repeated id matches its last occurrence
    return index;
}

QStringList unitedCategories(const QStringList& local, const QStringList& remote) {
    QStringList out = local;
    for (const QString& category : remote) {
        if (!out.contains(category))
            out.append(category);
    }
    return out;
}

QList<GeneratorHistoryItem> unitedHistory(const QList<GeneratorHistoryItem>& local,
                                          const QList<GeneratorHistoryItem>& remote) {
    QList<GeneratorHistoryItem> out = local;
    for (const GeneratorHistoryItem& item : remote) {
        if (!out.contains(item))
            out.append(item);
    }
    // Newest first, as the generator keeps it; equal times keep their order.
    std::stable_sort(out.begin(), out.end(), [](const GeneratorHistoryItem& a, const GeneratorHistoryItem& b) {
        return a.generatedAt > b.generatedAt;
    });
    // Must follow the sort, so that the oldest items are the ones dropped.
    while (out.size() > kMergedHistoryLimit)
        out.removeLast();
    return out;
}

}  // namespace

// Needed because operator== on entries ignores most fields and would hide differing content.
bool sameEntryContent(const VaultEntry& a, const VaultEntry& b) {
    return a.id == b.id && a.modifiedAt == b.modifiedAt && a.title == b.title && a.username == b.username &&
           a.password == b.password && a.email == b.email && a.website == b.website && a.otp == b.otp &&
           a.notes == b.notes && a.iconUrl == b.iconUrl && a.iconBase64 == b.iconBase64 &&
           a.customFields == b.customFields && a.category == b.category && a.tags == b.tags &&
           a.favorite == b.favorite && a.createdAt == b.createdAt && a.passwordChangedAt == b.passwordChangedAt;
}

VaultMergeResult mergeVaultData(const QHash<QString, qint64>* base, const VaultData& local, const VaultData& remote,
                                bool remoteIsLater) {
    VaultMergeResult result;
    QList<VaultEntry>& out = result.data.entries;
    // Only an estimate to avoid regrowth: 800 entries on each side reserve 800 + 100 + 8 = 908
    // places.
    out.reserve(local.entries.size() + remote.entries.size() / 8 + 8);
    const QHash<QString, qsizetype> remoteIndex = indexById(remote.entries);
    QHash<QString, qsizetype> localIndex;
    localIndex.reserve(local.entries.size());

    // Gives nothing both without a base and for an id the base lacks, so either case counts as an
    // addition or change, not as a deletion.
    auto baseTime = [&](const QString& id) -> std::optional<qint64> {
        if (!base)
            return std::nullopt;
        const auto it = base->constFind(id);
        return it == base->cend() ? std::nullopt : std::optional<qint64>(it.value());
    };

    for (const VaultEntry& mine : local.entries) {
        // Only the key matters. It is recorded before any decision, so the second pass skips every
        // id handled here.
        localIndex.insert(mine.id, 0);
        const std::optional<qint64> was = baseTime(mine.id);
        const auto found = remoteIndex.constFind(mine.id);
        if (found == remoteIndex.cend()) {
            // Deleted there: it goes, unless it was added or changed here since.
            if (!was || *was != mine.modifiedAt)
                out.append(mine);
            continue;
        }
        const VaultEntry& theirs = remote.entries[found.value()];
        // Equal times alone do not prove equal content, so the fields are compared too; entries
        // that differ despite equal times go on to the checks below.
        if (mine.modifiedAt == theirs.modifiedAt && sameEntryContent(mine, theirs)) {
            out.append(mine);
            continue;
        }
        // With base time 100, mine at 100 and theirs at 250, only theirs changed and it is taken.
        // With mine at 300 instead, both changed: mine stays and theirs becomes the conflict copy.
        const bool mineChanged = !was || *was != mine.modifiedAt;
        const bool theirsChanged = !was || *was != theirs.modifiedAt;
        if (mineChanged && !theirsChanged) {
            out.append(mine);
        } else if (theirsChanged && !mineChanged) {
            out.append(theirs);
        } else {
            // Also reached when neither time differs from the base but the content does; the times
            // then tie, so the remote version wins and the local one is kept as the copy.
            const bool mineWins = mine.modifiedAt > theirs.modifiedAt;
            out.append(mineWins ? mine : theirs);
            out.append(conflictCopy(mineWins ? theirs : mine));
            ++result.conflicts;
        }
    }
    for (const VaultEntry& theirs : remote.entries) {
        if (localIndex.contains(theirs.id))
            continue;
        // Deleted here: it goes, unless it was added or changed there since.
        const std::optional<qint64> was = baseTime(theirs.id);
        if (!was || *was != theirs.modifiedAt)
            out.append(theirs);
    }
    // A conflict copy already on one side (an earlier merge) is not added twice.
    QHash<QString, qsizetype> seen;
    seen.reserve(out.size());
    // The first entry with an id stays; a later one goes only if its title carries the conflict
    // suffix, so repeated ids of ordinary entries are left alone.
    out.removeIf([&](const VaultEntry& entry) {
        const auto it = seen.constFind(entry.id);
        if (it == seen.cend()) {
            seen.insert(entry.id, 0);
            return false;
        }
        return entry.title.endsWith(QLatin1String(kConflictTitleSuffix));
    });

    result.data.categories = unitedCategories(local.categories, remote.categories);
    result.data.settings = remoteIsLater ? remote.settings : local.settings;
    // Must come after the settings are copied, since that assignment would overwrite the united
    // history.
    result.data.settings.generatorHistory =
        unitedHistory(local.settings.generatorHistory, remote.settings.generatorHistory);
    return result;
}

}  // namespace lockmere
