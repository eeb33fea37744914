/*
 * Compares key slots by digest to decide which wrappings a merged file takes from the earlier
 * copy. Both copies are reduced to digests per slot, and each pair is checked against the digests
 * of the last sync. Only `later` is changed; where the comparison settles nothing, its slot stays.
 */
#include "app/core/model/KeySlotMerge.h"

#include <QCryptographicHash>

namespace lockmere {

namespace {

QString slotDigest(const QString& wrappedKey, const QString& iv, const QString& tag) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The newline after each part marks where it ends: "ab", "c" and "a", "bc" would otherwise
    // hash alike.
    for (const QString& part : {wrappedKey, iv, tag}) {
        hash.addData(part.toUtf8());
        hash.addData(QByteArrayView("\n"));
    }
    return QString::fromLatin1(hash.result().toBase64());
}

// True when `earlier` changed the slot since the last sync and `later` did not.
bool onlyEarlierChanged(const QHash<QString, QString>* base, const QString& slot, const QString& laterDigest,
                        const QString& earlierDigest) {
    if (!base || laterDigest == earlierDigest)
        return false;
    // With D1 kept, later D1 and earlier D2 give true; later D3 and earlier D2 give false, since
    // both sides moved.
    const auto kept = base->find(slot);
    return kept != base->end() && *kept == laterDigest && *kept != earlierDigest;
}

}  // namespace

QHash<QString, QString> keySlotDigests(const VaultFile& file) {
    QHash<QString, QString> digests;
    if (file.hasWrappedKey())
        digests.insert(QString(), slotDigest(*file.wrappedVaultKey, *file.wrappingIv, *file.wrappingTag));
    if (file.members) {
        for (const auto& [id, member] : *file.members)
            digests.insert(id, slotDigest(member.wrappedVaultKey, member.wrappingIv, member.wrappingTag));
    }
    return digests;
}

void mergeKeySlots(VaultFile& later, const VaultFile& earlier, const QHash<QString, QString>* base) {
    const QHash<QString, QString> laterSlots = keySlotDigests(later);
    const QHash<QString, QString> earlierSlots = keySlotDigests(earlier);
    // Both copies must hold a personal slot: one that `later` lacks is not added, unlike a member
    // slot below.
    if (later.hasWrappedKey() && earlier.hasWrappedKey() &&
        onlyEarlierChanged(base, QString(), laterSlots.value(QString()), earlierSlots.value(QString()))) {
        // The slot and the parameters it was wrapped under travel together.
        later.wrappedVaultKey = earlier.wrappedVaultKey;
        later.wrappingIv = earlier.wrappingIv;
        later.wrappingTag = earlier.wrappingTag;
        later.kdf = earlier.kdf;
    }
    if (!later.isSharedForm() || !earlier.members)
        return;
    if (!later.members)
        later.members = VaultMembers();
    // A member `later` lacks is added even without a base; members found only in `later` are left
    // alone.
    for (const auto& [id, member] : *earlier.members) {
        if (!later.members->contains(id) || onlyEarlierChanged(base, id, laterSlots.value(id), earlierSlots.value(id)))
            later.members->insertOrAssign(id, member);
    }
}

}  // namespace lockmere
