/*
 * Supplies the fixed table of selectable icons, each a glyph code point paired with a German
 * label, built once and shared by reference with every caller.
 */
#include "app/entries/icon/IconChoice.h"

namespace lockmere {

// Needs no setup call: the first call builds the list, and later calls hand back the same object,
// so a reference or an index into it stays valid until static destruction at program exit.
const QList<IconChoice>& iconChoices() {
    // Initialisation of a function-local static is thread-safe, so concurrent first calls still
    // build one list. Each entry gives the code point first and the label second, matching the
    // member order of IconChoice. The code points lie in Unicode's private use area (U+E000 to
    // U+F8FF), where no standard assigns a meaning: 0xe894 shows a globe only in a font that puts
    // one there, so changing the icon font means checking every entry. The labels are literal text
    // and do not pass through translation here.
    static const QList<IconChoice> choices{
        {0xe894, QStringLiteral("Webseite")},     // globe
        {0xe0e1, QStringLiteral("E-Mail")},       // envelope outline
        {0xe84f, QStringLiteral("Bank")},         // bank building
        {0xf1cc, QStringLiteral("Shopping")},     // shopping bag
        {0xe7fb, QStringLiteral("Sozial")},       // two people
        {0xe86f, QStringLiteral("Entwicklung")},  // code brackets
        {0xe2bd, QStringLiteral("Cloud")},       {0xe73c, QStringLiteral("Schlüssel")},
        {0xe63e, QStringLiteral("Netzwerk")},                                             // wireless signal
        {0xe32c, QStringLiteral("Mobil")},                                                // smartphone
        {0xe30a, QStringLiteral("Computer")},    {0xea28, QStringLiteral("Spiele")},      // game controller
        {0xe80c, QStringLiteral("Bildung")},                                              // school building
        {0xe8f9, QStringLiteral("Arbeit")},                                               // briefcase
        {0xe88a, QStringLiteral("Zuhause")},                                              // house
        {0xe539, QStringLiteral("Reisen")},                                               // aeroplane
        {0xe56c, QStringLiteral("Essen")},                                                // knife and fork
        {0xeb43, QStringLiteral("Fitness")},                                              // dumbbell
        {0xf109, QStringLiteral("Gesundheit")},                                           // medical case
        {0xe412, QStringLiteral("Foto")},                                                 // camera
        {0xe405, QStringLiteral("Musik")},                                                // music note
        {0xe02c, QStringLiteral("Video")},                                                // film
        {0xe865, QStringLiteral("Buch")},        {0xe9e0, QStringLiteral("Sicherheit")},  // shield
        {0xef3d, QStringLiteral("Admin")},                                                // administrator shield
        {0xe875, QStringLiteral("Server")},                                               // server rack
        {0xe1db, QStringLiteral("Datenbank")},                                            // storage drive
        {0xeb8e, QStringLiteral("Terminal")},                                             // terminal prompt
        {0xf1b7, QStringLiteral("API")},         {0xe0da, QStringLiteral("Lizenz")},      // key
    };
    // Returned as a const reference, so callers cannot alter the shared table; a caller that
    // copies the QList shares its data until it writes to the copy.
    return choices;
}

}  // namespace lockmere
