#pragma once

#include <QString>

#include <exception>

namespace lockmere {

// The entry screens' actions that can fail with an exception in front of the user.
enum class EntryAction {
    save,              // saving the entry form
    generatePassword,  // "Passwort generieren" in the entry form
    generatorPreview,  // a new password in the generator tab
    saveCategories,    // saving the category list
    breachCheck,       // the breach check of all passwords
};

// The German text an entry screen shows when `action` failed with `error`, chosen by the error's
// type and kind, never by its wording.
//
// A failed save reads "Speichern fehlgeschlagen: " and a reason in this order: a time-out or a
// busy vault, a network failure, a vault too large (a 413 among them); anything else asks to try
// again. A failed save never reached the disk, so no text claims that the vault was stored
// locally. The entry form's generator shows the generator's own text.
QString entryFailureText(EntryAction action, const std::exception& error);

}  // namespace lockmere
