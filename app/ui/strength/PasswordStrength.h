#pragma once

#include <QString>
#include <QStringView>

namespace lockmere {

// Score of a password from 0 (none or very weak) to 4 (very strong), from length, character
// classes, a list of common passwords, keyboard sequences and repetitions. Cheap enough to
// run on every keystroke.
int passwordStrength(QStringView password);

// True when the password, lower-cased or leet-normalised, with or without a trailing run of
// digits and !@#$%^&* (kept only when at least 4 characters remain), is a common password.
bool isCommonPassword(QStringView password);

// Lower-cases the password and turns look-alike digits and symbols into letters
// (@→a, !→i, 1→i, 0→o, 3→e, 5→s, 7→t, $→s).
QString leetNormalize(QStringView password);

// True when the lower-cased password contains four consecutive characters of a keyboard row
// or of the digit or alphabet sequence.
bool hasKeyboardSequence(QStringView password);

// True for one character four times in a row, or a group of two or three characters directly
// followed by itself (case-sensitive; line breaks never belong to a group).
bool hasRepetition(QStringView password);

}  // namespace lockmere
