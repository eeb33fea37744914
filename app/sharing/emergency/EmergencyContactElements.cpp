/*
 * Turns contact items, as the server sends them, and a few plain values into the widgets and
 * German texts of the emergency contacts screen. Contact fields pass through two tolerant readers,
 * one for texts and one for numbers, so a malformed field still gives a readable row instead of an
 * exception. The widgets keep no link to the data they were built from: a changed contact or wait
 * time shows up once the caller builds them anew. They are created without a parent, so the caller
 * has to put them into a layout that takes them over.
 */
#include "app/sharing/emergency/EmergencyContactElements.h"

#include "app/sharing/emergency/EmergencyListTile.h"
#include "app/ui/theme/AppFonts.h"
#include "app/ui/theme/ThemeColors.h"
#include "app/ui/widgets/GlyphIcon.h"
#include "app/ui/widgets/IconActionButton.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lockmere {

namespace {

constexpr char16_t kPerson = 0xe7fd;

// A member's text, or none when it is missing or not a text (contact items come from the
// server as they are).
std::optional<QString> textOf(const Json& contact, const char* key) {
    // For a value that is not a JSON object, find() gives end() as well, so even a stray number in
    // the list reads as missing. The type is tested before get(), which would throw on a mismatch.
    const auto it = contact.find(key);
    if (it == contact.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Goes through double, so 3 and 3.0 both read "3", and a fraction is cut off: 2.9 reads "2". The
// bounds are tested before the cast because converting NaN, infinity or a value beyond qint64 is
// undefined behaviour; 1e9 itself already gives "?".
QString numberOf(const Json& contact, const char* key) {
    const auto it = contact.find(key);
    if (it == contact.end() || !it->is_number())
        return QStringLiteral("?");
    const double value = it->get<double>();
    return std::isfinite(value) && std::abs(value) < 1e9 ? QString::number(static_cast<qint64>(value))
                                                         : QStringLiteral("?");
}

}  // namespace

QWidget* newEmergencyKeySetupCard(std::function<void()> onSetup) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("emergencyKeySetupCard"));
    card->setProperty("card", true);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto* heading = new QLabel(QStringLiteral("Emergency-Key einrichten"), card);
    heading->setFont(AppFonts::text(18, QFont::DemiBold));
    layout->addWidget(heading);
    auto* text = new QLabel(QStringLiteral("Zur Nutzung der Emergency Contacts wird ein asymmetrischer Schluessel "
                                           "generiert und verschluesselt gespeichert. Der Server sieht nur den "
                                           "oeffentlichen Teil."),
                            card);
    text->setWordWrap(true);
    text->setProperty("role", QStringLiteral("secondary"));
    layout->addWidget(text);
    layout->addSpacing(4);
    auto* button =
        new QPushButton(glyphIcon(icons::key, ThemeColors::of(nullptr).onPrimary), QStringLiteral("Einrichten"), card);
    // The card is the context object, so the connection ends with it. Calling an empty
    // std::function would throw out of a Qt slot, hence the test.
    QObject::connect(button, &QPushButton::clicked, card, [onSetup = std::move(onSetup)] {
        if (onSetup)
            onSetup();
    });
    layout->addWidget(button, 0, Qt::AlignLeft);
    return card;
}

EmergencyListTile* newEmergencyWaitTimeTile(int hours, std::function<void()> onEdit) {
    auto* tile = new EmergencyListTile(icons::timer, QStringLiteral("Wartezeit"),
                                       QStringLiteral("%1 Stunden (24-168)").arg(hours), true);
    tile->setObjectName(QStringLiteral("emergencyWaitTimeTile"));
    auto* edit = new QLabel(glyphText(icons::edit));
    edit->setFont(AppFonts::icon(22));
    edit->setProperty("role", QStringLiteral("secondary"));
    // Lets clicks on the pen fall through to the tile, whose clicked signal is the one connected
    // below; otherwise the label could swallow them.
    edit->setAttribute(Qt::WA_TransparentForMouseEvents);
    edit->setContentsMargins(0, 0, 8, 0);
    tile->setTrailing(edit);
    QObject::connect(tile, &QAbstractButton::clicked, tile, [onEdit = std::move(onEdit)] {
        if (onEdit)
            onEdit();
    });
    return tile;
}

// The 5 is fixed text and the count is not clamped to it.
QLabel* newEmergencyContactsHeader(int count) {
    auto* header = new QLabel(QStringLiteral("Meine Emergency-Kontakte (%1/5)").arg(count));
    header->setObjectName(QStringLiteral("emergencyContactsHeader"));
    header->setFont(AppFonts::text(15, QFont::Bold));
    header->setContentsMargins(16, 0, 16, 4);
    return header;
}

QString emergencyContactTitle(const Json& contact) {
    return textOf(contact, "contactEmail").value_or(QStringLiteral("?"));
}

QString emergencyContactSubtitle(const Json& contact) {
    return QStringLiteral("Status: %1 - %2").arg(emergencyStatusText(contact), emergencyThresholdText(contact));
}

// The comparison is exact and case-sensitive: "accepted" reads "angenommen", but "Accepted" reads
// "unbekannt".
QString emergencyStatusText(const Json& item) {
    const QString status = textOf(item, "status").value_or(QString());
    if (status == QLatin1String("pending"))
        return QStringLiteral("ausstehend");
    if (status == QLatin1String("accepted"))
        return QStringLiteral("angenommen");
    if (status == QLatin1String("declined"))
        return QStringLiteral("abgelehnt");
    if (status == QLatin1String("revoked"))
        return QStringLiteral("entfernt");
    return QStringLiteral("unbekannt");
}

QString emergencyThresholdText(const Json& item) {
    return QStringLiteral("%1 von %2 müssen zustimmen").arg(numberOf(item, "threshold"), numberOf(item, "n"));
}

// Counts the contacts that are neither revoked nor declined and compares them with the highest
// threshold among them. Two accepted contacts with thresholds 2 and 3 give holders = 2 and needed
// = 3, so the warning appears; a third one clears it. Pending contacts and those with an
// unreadable status count as holders.
std::optional<QString> emergencyThresholdWarning(const QList<Json>& contacts) {
    qint64 holders = 0;
    qint64 needed = 0;
    for (const Json& contact : contacts) {
        const QString status = textOf(contact, "status").value_or(QString());
        // Skipped before the threshold is read, so a removed contact with a high threshold cannot
        // keep the warning alive.
        if (status == QLatin1String("revoked") || status == QLatin1String("declined"))
            continue;
        ++holders;
        // Uses the same reader as the row text, so the warning compares the number the user sees.
        // A contact with "?" still counts as a holder but does not raise the need.
        const QString threshold = numberOf(contact, "threshold");
        if (threshold != QLatin1String("?"))
            needed = std::max(needed, threshold.toLongLong());
    }
    // needed only rises for a counted holder, so an empty list, or one with only revoked and
    // declined contacts, gives no warning.
    if (holders == 0 || holders >= needed)
        return std::nullopt;
    return QStringLiteral(
               "Eine Wiederherstellung braucht die Zustimmung von %1 Kontakten, eingetragen: %2. "
               "Bis weitere Kontakte hinzugefügt sind, ist keine Wiederherstellung möglich.")
        .arg(needed)
        .arg(holders);
}

QLabel* newEmergencyThresholdWarning(const QString& text) {
    auto* warning = new QLabel(text);
    warning->setObjectName(QStringLiteral("emergencyThresholdWarning"));
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(ThemeColors::of(nullptr).error)));
    warning->setContentsMargins(16, 0, 16, 8);
    return warning;
}

EmergencyListTile* newEmergencyContactTile(const Json& contact, std::function<void(QString id)> onRemove) {
    auto* tile = new EmergencyListTile(kPerson, emergencyContactTitle(contact), emergencyContactSubtitle(contact));
    tile->setObjectName(QStringLiteral("emergencyContactTile"));
    // The id is copied into the handler because the contact reference may be gone by the time the
    // button is pressed, for example after a reload has replaced the list.
    const QString id = textOf(contact, "id").value_or(QString());
    auto* remove = new IconActionButton(icons::deleteIcon, QStringLiteral("Kontakt entfernen"),
                                        [id, onRemove = std::move(onRemove)] {
                                            if (onRemove)
                                                onRemove(id);
                                        });
    remove->setObjectName(QStringLiteral("removeContact"));
    tile->setTrailing(remove);
    return tile;
}

}  // namespace lockmere
