#pragma once

#include "app/integration/import/ImportLimits.h"
#include "app/integration/import/kdbx/KdbxCrypto.h"
#include "app/integration/import/kdbx/KdbxDatabase.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QXmlStreamReader>

#include <optional>
#include <vector>

namespace lockmere {

// Deepest element nesting accepted in the XML (groups nest through it), so that a crafted file
// cannot exhaust the stack of the tree walk.
inline constexpr int kMaxKdbxXmlDepth = 256;

// Reads the database XML as it arrives (in pieces, e.g. straight from the inflater) into the
// root group. Protected values (attribute Protected="True") are decrypted with the stream in
// document order, also those the import does not keep (history, attachments), so that the key
// stream stays in step. Times are read in both forms (ISO text and base64 seconds since year
// 1). Malformed XML, a document type declaration, too deep nesting or a missing root group
// throw a `corrupted` KdbxReaderError. The counts below are checked as each element is read,
// so a hostile file stops with a `tooLarge` KdbxReaderError long before it takes the memory
// or the time that building all of it would.
class KdbxXmlParser {
public:
    struct Limits {
        qsizetype elements = 30'000'000;
        qsizetype liveEntries = kMaxImportEntries;  // entries outside the history
        // String fields of one entry: its custom fields and the eight the import reads itself.
        qsizetype stringsPerEntry = kMaxImportCustomFieldsPerEntry + 8;
        // String fields of all entries beyond those eight per entry, with the custom fields the
        // vault holds already.
        qsizetype customStrings = kMaxVaultCustomFields;
        qsizetype customStringsHeld = 0;
        qsizetype fieldCharacters = kMaxImportFieldCharacters;
        qsizetype totalCharacters = kMaxImportTotalCharacters;  // of all kept texts
        // XML read without the reader finishing one token (it holds a token whole until its end).
        qsizetype tokenBytes = 16 * 1024 * 1024;
    };

    KdbxXmlParser(KdbxInnerStreamCipher& stream, const Limits& limits);
    ~KdbxXmlParser();
    KdbxXmlParser(const KdbxXmlParser&) = delete;
    KdbxXmlParser& operator=(const KdbxXmlParser&) = delete;

    void feed(QByteArrayView xml);
    // The root group once all XML was fed.
    KdbxGroup finish();

private:
    struct GroupFrame {
        KdbxGroup group;
        int depth = 0;  // element depth of its <Group>
    };
    struct EntryFrame {
        bool live = false;  // false for the older versions in <History>
        KdbxEntry entry;
        int depth = 0;
    };
    enum class Target { none, stringKey, stringValue, groupName, creationTime, modificationTime };
    // The elements the reading looks at; every other name is `other`. The open elements are kept
    // as these, so no element name is copied.
    enum class Element : quint8 {
        other,
        keePassFile,
        root,
        group,
        entry,
        history,
        string,
        key,
        value,
        name,
        times,
        creationTime,
        lastModificationTime
    };
    // The text of a leaf element being read.
    struct Capture {
        Target target = Target::none;
        bool isProtected = false;
        int depth = 0;
        QString text;
    };

    void drain();
    void start();
    void end();
    void characters();
    void finishCapture();
    void keep(qsizetype characters);
    static Element elementOf(QStringView name);
    Element parent(int up = 0) const;
    bool inLiveEntry() const { return !entries_.empty() && entries_.back().live; }

    KdbxInnerStreamCipher& stream_;
    Limits limits_;
    QXmlStreamReader reader_;
    bool done_ = false;
    std::vector<Element> path_;
    std::vector<GroupFrame> groups_;
    std::vector<EntryFrame> entries_;
    std::optional<KdbxString> string_;  // the <String> being read, in a live entry
    std::optional<Capture> capture_;
    std::optional<KdbxGroup> root_;
    qsizetype elements_ = 0;
    qsizetype liveEntries_ = 0;
    qsizetype strings_ = 0;
    qsizetype characters_ = 0;
    qsizetype unreadBytes_ = 0;
};

// Reads a whole XML text with the default limits.
KdbxGroup parseKdbxXml(const QByteArray& xml, KdbxInnerStreamCipher& stream);

// "CreationTime"/"LastModificationTime" text → milliseconds since the epoch, or none.
std::optional<qint64> parseKdbxTime(const QString& text);

}  // namespace lockmere
