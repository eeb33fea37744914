/*
 * Holds the fixed table of how each custom field type is shown: texts, icons, keyboard and
 * behaviour flags. fieldTypeInfo looks a row up by the type's numeric value, and allFieldTypes
 * gives the order in which the choosers list the types. A new type needs an entry in both.
 */
#include "app/entries/fields/FieldTypeInfo.h"
#include "app/ui/widgets/MaterialIcons.h"

#include <array>

namespace lockmere {

namespace {

using K = FieldTypeInfo::Keyboard;
namespace g = icons;

// Built on first use and kept until the program ends, so references to its rows stay valid. The
// last two values are masksWhenHidden and isLink: text, password, pin and secret set the first,
// url, email and phone the second, date and note neither.
const std::array<FieldTypeInfo, 9>& table() {
    static const std::array<FieldTypeInfo, 9> rows{{
        {FieldType::text, QStringLiteral("Text"), QStringLiteral("Normales Textfeld"), g::textFields,
         QStringLiteral("Wert"), K::text, 0, true, false},
        {FieldType::password, QStringLiteral("Passwort"), QStringLiteral("Verborgen, mit Kopier-Funktion"), g::password,
         QStringLiteral("Wert"), K::text, 0, true, false},
        {FieldType::url, QStringLiteral("URL"), QStringLiteral("Klickbarer Link"), g::link,
         QStringLiteral("https://..."), K::url, g::link, false, true},
        {FieldType::email, QStringLiteral("E-Mail"), QStringLiteral("E-Mail-Adresse mit Mailto"), g::mailOutline,
         QStringLiteral("name@beispiel.de"), K::email, g::mailOutline, false, true},
        {FieldType::phone, QStringLiteral("Telefon"), QStringLiteral("Telefonnummer mit Anruf-Funktion"), g::phone,
         QStringLiteral("+49 ..."), K::phone, g::phone, false, true},
        {FieldType::date, QStringLiteral("Datum"), QStringLiteral("Datum (z.B. Ablaufdatum)"), g::calendar,
         QStringLiteral("TT.MM.JJJJ"), K::text, 0, false, false},
        {FieldType::pin, QStringLiteral("PIN"), QStringLiteral("Numerische PIN (verborgen)"), g::pin,
         QStringLiteral("PIN eingeben"), K::number, 0, true, false},
        {FieldType::note, QStringLiteral("Notiz"), QStringLiteral("Mehrzeiliger Text"), g::notes,
         QStringLiteral("Mehrzeiliger Text..."), K::multiline, 0, false, false},
        {FieldType::secret, QStringLiteral("Geheimnis"), QStringLiteral("API-Keys, Tokens (verborgen)"), g::key,
         QStringLiteral("API-Key / Token"), K::text, 0, true, false},
    }};
    return rows;
}

}  // namespace

// The row's position must equal the enumerator's value, as the row's own `type` is not compared:
// value 2 reads the third row. The index is not range-checked, so the type must be one of the
// nine.
const FieldTypeInfo& fieldTypeInfo(FieldType type) { return table()[static_cast<std::size_t>(type)]; }

const QList<FieldType>& allFieldTypes() {
    static const QList<FieldType> types{FieldType::text,  FieldType::password, FieldType::url,
                                        FieldType::email, FieldType::phone,    FieldType::date,
                                        FieldType::pin,   FieldType::note,     FieldType::secret};
    return types;
}

}  // namespace lockmere
