/*
 * Turns the XML of a KeePass database into a tree of groups and entries while the text is still
 * arriving. feed() passes small pieces to the stream reader, and drain() hands each finished token
 * to start(), characters() or end(). Open elements are tracked as a path, and frames for groups
 * and entries are stacked beside it with their depth, so a closing tag finds the object it belongs
 * to. One capture at a time gathers the text of a leaf, which finishCapture() decrypts if
 * protected and stores in the innermost frame. Call finish() once, after the last feed(), to take
 * the root group.
 */
#include "app/integration/import/kdbx/KdbxXmlParser.h"

#include "app/core/crypto/Wipe.h"
#include "app/integration/import/kdbx/KdbxByteReader.h"
#include "app/integration/import/kdbx/KdbxReaderError.h"

#include <QDateTime>

#include <utility>

namespace lockmere {

namespace {

// Seconds from 0001-01-01 to 1970-01-01 (UTC).
constexpr qint64 kEpochOffsetSeconds = 62'135'596'800;
// 9999-12-31T23:59:59Z in seconds since year 1: the last time the format can express.
constexpr qint64 kMaxKdbxSeconds = 315'537'897'599;
// Pieces handed to the XML reader at a time, so that a token that never ends is noticed early.
constexpr qsizetype kFeedPiece = 64 * 1024;

// Marked noreturn so that a switch case or a null check may end in this call without a break or
// return after it.
[[noreturn]] void corruptXml(const QString& message) { throw KdbxReaderError::corrupted(message); }
[[noreturn]] void tooLarge(const QString& message) { throw KdbxReaderError::tooLarge(message); }

}  // namespace

// Gives none for empty, malformed or out-of-range text instead of throwing, so a bad time costs an
// entry its date and not the whole import.
std::optional<qint64> parseKdbxTime(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The standard base64 alphabet has neither a hyphen nor a colon, so either sign marks the ISO
    // form.
    if (trimmed.contains(u'-') || trimmed.contains(u':')) {
        const QDateTime time = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
        if (!time.isValid())
            return std::nullopt;
        return time.toMSecsSinceEpoch();
    }
    const auto decoded = QByteArray::fromBase64Encoding(trimmed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The binary form is exactly eight bytes, written as twelve base64 characters with padding.
    if (!decoded || decoded.decoded.size() != 8)
        return std::nullopt;
    KdbxByteReader reader(decoded.decoded);
    const auto seconds = static_cast<qint64>(reader.u64());
    // A value with the top bit set turns negative in the cast and is refused here. The upper bound
    // also keeps the multiplication below from overflowing: 62'135'596'801 seconds become 1000 ms,
    // and the largest accepted value becomes 253'402'300'799'000 ms.
    if (seconds < 0 || seconds > kMaxKdbxSeconds)
        return std::nullopt;
    return (seconds - kEpochOffsetSeconds) * 1000;
}

KdbxXmlParser::KdbxXmlParser(KdbxInnerStreamCipher& stream, const Limits& limits) : stream_(stream), limits_(limits) {}

// An exception can stop the reading in the middle of a field, so whatever text is still held in
// the open capture or string is wiped here.
KdbxXmlParser::~KdbxXmlParser() {
    if (capture_)
        wipe(capture_->text);
    if (string_) {
        wipe(string_->key);
        if (string_->value)
            wipe(*string_->value);
    }
}

// Compares the exact, case-sensitive name. A name not in the table becomes `other`, which still
// takes a place on the path, so depths stay right inside unknown elements.
KdbxXmlParser::Element KdbxXmlParser::elementOf(QStringView name) {
    static constexpr std::pair<QLatin1StringView, Element> kNames[] = {
        {QLatin1StringView("KeePassFile"), Element::keePassFile},
        {QLatin1StringView("Root"), Element::root},
        {QLatin1StringView("Group"), Element::group},
        {QLatin1StringView("Entry"), Element::entry},
        {QLatin1StringView("History"), Element::history},
        {QLatin1StringView("String"), Element::string},
        {QLatin1StringView("Key"), Element::key},
        {QLatin1StringView("Value"), Element::value},
        {QLatin1StringView("Name"), Element::name},
        {QLatin1StringView("Times"), Element::times},
        {QLatin1StringView("CreationTime"), Element::creationTime},
        {QLatin1StringView("LastModificationTime"), Element::lastModificationTime},
    };
    for (const auto& [text, element] : kNames) {
        if (name == text)
            return element;
    }
    return Element::other;
}

// Counts outwards from the innermost open element. start() asks before it pushes the new element,
// so with a path of KeePassFile, Root, Group, parent() is the group, parent(1) the root and
// parent(3) `other`.
KdbxXmlParser::Element KdbxXmlParser::parent(int up) const {
    const auto size = static_cast<int>(path_.size());
    return size > up ? path_[static_cast<std::size_t>(size - 1 - up)] : Element::other;
}

// Each finished token sets unreadBytes_ back to zero in drain(), so the count grows only while one
// token stays open. With the default of 16 MiB, 256 full pieces without a token just reach the
// limit and the next one throws. Input after the document's end is ignored.
void KdbxXmlParser::feed(QByteArrayView xml) {
    for (qsizetype offset = 0; offset < xml.size() && !done_; offset += kFeedPiece) {
        const QByteArrayView piece = xml.sliced(offset, std::min(kFeedPiece, xml.size() - offset));
        reader_.addData(piece.toByteArray());
        unreadBytes_ += piece.size();
        drain();
        if (unreadBytes_ > limits_.tokenBytes)
            tooLarge(
                QStringLiteral("Ein Element der Datei ist größer als %1 MB.").arg(limits_.tokenBytes / 1024 / 1024));
    }
}

void KdbxXmlParser::drain() {
    while (!done_) {
        const QXmlStreamReader::TokenType token = reader_.readNext();
        if (reader_.hasError()) {
            // Running out of input is the normal state between two pieces: the reader resumes at
            // the same place after the next addData(). Only finish() treats it as an error.
            if (reader_.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                return;  // more data to come
            corruptXml(QStringLiteral("XML-Inhalt ist ungültig: ") + reader_.errorString());
        }
        unreadBytes_ = 0;
        switch (token) {
            case QXmlStreamReader::DTD:
                corruptXml(QStringLiteral("XML mit Dokumenttyp-Deklaration wird nicht gelesen"));
            case QXmlStreamReader::StartElement:
                start();
                break;
            case QXmlStreamReader::EndElement:
                end();
                break;
            case QXmlStreamReader::Characters:
                characters();
                break;
            case QXmlStreamReader::EndDocument:
                done_ = true;
                break;
            default:
                break;
        }
    }
}

// Called before a text is stored. Group names and the keys and values of live entries count
// towards the total; times and history texts do not.
void KdbxXmlParser::keep(qsizetype characters) {
    characters_ += characters;
    if (characters_ > limits_.totalCharacters)
        tooLarge(QStringLiteral("Die Einträge haben zusammen mehr als %1 Millionen Zeichen.")
                     .arg(limits_.totalCharacters / 1'000'000));
}

void KdbxXmlParser::start() {
    if (++elements_ > limits_.elements)
        tooLarge(QStringLiteral("Die Datei hat mehr als %1 XML-Elemente.").arg(limits_.elements));
    // A captured element must be a leaf. This also means that at most one capture is open and that
    // the frames it refers to cannot change before its end tag.
    if (capture_)
        corruptXml(QStringLiteral("XML-Inhalt ist ungültig: Element in einem Textfeld"));
    const Element name = elementOf(reader_.name());
    if (path_.size() >= static_cast<std::size_t>(kMaxKdbxXmlDepth))
        corruptXml(QStringLiteral("XML zu tief verschachtelt"));
    const int depth = static_cast<int>(path_.size());
    const bool isProtected =
        reader_.attributes().value(QLatin1String("Protected")).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    const auto captureAs = [&](Target target) { capture_ = Capture{target, isProtected, depth, QString()}; };
    // Comes before all checks of position: a protected value must pass through the cipher wherever
    // it stands, even when its target is `none`, or every later protected value would decrypt to
    // garbage.
    if (isProtected) {
        captureAs(name == Element::value && string_ ? Target::stringValue : Target::none);
    } else if (string_ && parent() == Element::string && (name == Element::key || name == Element::value)) {
        captureAs(name == Element::key ? Target::stringKey : Target::stringValue);
    } else if (name == Element::name && parent() == Element::group && !groups_.empty() &&
               groups_.back().depth == depth - 1) {
        captureAs(Target::groupName);
    } else if ((name == Element::creationTime || name == Element::lastModificationTime) && parent() == Element::times &&
               parent(1) == Element::entry && inLiveEntry() && entries_.back().depth == depth - 2) {
        captureAs(name == Element::creationTime ? Target::creationTime : Target::modificationTime);
    } else if (name == Element::group && ((parent() == Element::root && parent(1) == Element::keePassFile) ||
                                          (parent() == Element::group && !groups_.empty()))) {
        groups_.push_back(GroupFrame{{}, depth});
    } else if (name == Element::entry && parent() == Element::group && !groups_.empty() && entries_.empty()) {
        if (++liveEntries_ > limits_.liveEntries)
            tooLarge(QStringLiteral("mehr als %1 Einträge (höchstens %1 pro Import).").arg(limits_.liveEntries));
        entries_.push_back(EntryFrame{true, {}, depth});
    } else if (name == Element::entry && parent() == Element::history && !entries_.empty()) {
        // Stacked above the live entry, so inLiveEntry() is false until this one closes and its
        // strings and times do not end up in the current version.
        entries_.push_back(EntryFrame{false, {}, depth});
    } else if (name == Element::string && parent() == Element::entry && inLiveEntry() &&
               entries_.back().depth == depth - 1) {
        string_ = KdbxString{};
    }
    // Pushed for every element, known or not, because end() pops one for each closing tag.
    path_.push_back(name);
}

void KdbxXmlParser::characters() {
    if (!capture_)
        return;
    // The reader may deliver one text in several tokens, so it is appended and the length is
    // checked each time.
    capture_->text.append(reader_.text());
    // A protected value is base64 of UTF-8: at most four characters for each one it holds.
    const qsizetype limit = capture_->isProtected ? 4 * limits_.fieldCharacters + 4 : limits_.fieldCharacters;
    // With a limit of 10, ten characters of three UTF-8 bytes each make 30 bytes or 40 base64
    // characters, which fit into 4 * 10 + 4 = 44.
    if (capture_->text.size() > limit)
        tooLarge(QStringLiteral("Ein Feld hat mehr als %1 Zeichen (höchstens %1).").arg(limits_.fieldCharacters));
}

void KdbxXmlParser::finishCapture() {
    Capture capture = std::move(*capture_);
    capture_.reset();
    QString text = std::move(capture.text);
    if (capture.isProtected) {
        auto decoded =
            QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Wiped before the result is checked, so invalid base64 does not leave the text behind
        // either.
        wipe(text);
        if (!decoded)
            corruptXml(QStringLiteral("geschützter Wert ist kein Base64"));
        QByteArray plain = std::move(decoded.decoded);
        // Applied before the target is looked at, since the key stream must advance by these bytes
        // even if the value is dropped.
        stream_.apply(plain);
        if (capture.target == Target::stringValue && string_)
            text = QString::fromUtf8(plain);
        wipe(plain);
        if (capture.target != Target::stringValue)
            return;
        // The check in characters() is only a rough bound for encoded text: 44 base64 characters
        // can hold 33 ASCII characters, which pass there with a limit of 10 and are refused here.
        if (text.size() > limits_.fieldCharacters)
            tooLarge(QStringLiteral("Ein Feld hat mehr als %1 Zeichen (höchstens %1).").arg(limits_.fieldCharacters));
    }
    switch (capture.target) {
        case Target::none:
            break;
        case Target::stringKey:
            keep(text.size());
            string_->key = std::move(text);
            break;
        case Target::stringValue:
            keep(text.size());
            string_->value = std::move(text);
            break;
        case Target::groupName:
            keep(text.size());
            groups_.back().group.name = std::move(text);
            break;
        case Target::creationTime:
            entries_.back().entry.creationTimeMs = parseKdbxTime(text);
            break;
        case Target::modificationTime:
            entries_.back().entry.lastModificationTimeMs = parseKdbxTime(text);
            break;
    }
}

void KdbxXmlParser::end() {
    if (path_.empty())
        return;
    // The capture's depth is the path length before its element was pushed, so a value captured at
    // depth 5 closes while the path holds six elements.
    if (capture_ && capture_->depth == static_cast<int>(path_.size()) - 1) {
        path_.pop_back();
        finishCapture();
        return;
    }
    const Element name = path_.back();
    path_.pop_back();
    const int depth = static_cast<int>(path_.size());
    // The second limit inside covers all entries together. With 3 live entries, 100 fields held
    // and a maximum of 5000, the bound is 5000 + 24, so the 4925th string throws.
    if (name == Element::string && string_ && inLiveEntry() && entries_.back().depth == depth - 1) {
        QList<KdbxString>& strings = entries_.back().entry.strings;
        if (strings.size() >= limits_.stringsPerEntry)
            tooLarge(QStringLiteral("Ein Eintrag hat mehr als %1 eigene Felder (höchstens %1).")
                         .arg(limits_.stringsPerEntry - 8));
        // Each entry may hold eight fields the import reads itself; the rest are custom fields.
        if (++strings_ + limits_.customStringsHeld > limits_.customStrings + 8 * liveEntries_)
            tooLarge(QStringLiteral("Der Tresor hätte danach mehr als %1 eigene Felder.").arg(limits_.customStrings));
        strings.append(std::move(*string_));
        string_.reset();
    } else if (name == Element::entry && !entries_.empty() && entries_.back().depth == depth) {
        // An older version from the history is dropped here; a live entry moves into the innermost
        // open group.
        EntryFrame frame = std::move(entries_.back());
        entries_.pop_back();
        if (frame.live && !groups_.empty())
            groups_.back().group.entries.append(std::move(frame.entry));
    } else if (name == Element::group && !groups_.empty() && groups_.back().depth == depth) {
        // Taken out before the pop, after which back() is the enclosing group. Without one, this
        // was a top-level group, and only the first of those becomes the root.
        KdbxGroup done = std::move(groups_.back().group);
        groups_.pop_back();
        if (!groups_.empty())
            groups_.back().group.groups.push_back(std::move(done));
        else if (!root_)
            root_ = std::move(done);
    }
    if (path_.empty())
        done_ = true;
}

KdbxGroup KdbxXmlParser::finish() {
    // A last drain() tells a complete document from one cut short: a premature end that is still
    // reported now means the rest is missing.
    if (!done_) {
        drain();
        if (reader_.hasError())
            corruptXml(QStringLiteral("XML-Inhalt ist ungültig: ") + reader_.errorString());
    }
    if (!root_)
        corruptXml(QStringLiteral("Datenbank enthält keine Stammgruppe"));
    // Moves the tree out, so a second call would not return it again.
    return std::move(*root_);
}

KdbxGroup parseKdbxXml(const QByteArray& xml, KdbxInnerStreamCipher& stream) {
    KdbxXmlParser parser(stream, KdbxXmlParser::Limits{});
    parser.feed(xml);
    return parser.finish();
}

}  // namespace lockmere
