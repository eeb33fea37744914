/*
 * Turns a kind of feedback into its label, icon, hint and request value, and checks the text and
 * builds the version and device strings. The functions hold no state but one constant list and
 * depend on their arguments alone. A new kind needs a place in that list and a case in each of the
 * four switches.
 */
#include "app/shell/feedback/FeedbackType.h"

namespace lockmere {

const QList<FeedbackType>& feedbackTypes() {
    // Built once, on the first call; the reference handed out stays valid afterwards.
    static const QList<FeedbackType> types{FeedbackType::bug, FeedbackType::feature, FeedbackType::other};
    return types;
}

QString feedbackTypeLabel(FeedbackType type) {
    switch (type) {
        case FeedbackType::bug:
            return QStringLiteral("Bug melden");
        case FeedbackType::feature:
            return QStringLiteral("Feature vorschlagen");
        case FeedbackType::other:
            return QStringLiteral("Sonstiges");
    }
    // Reached only by a value outside the enumeration. With no default label, compilers can warn
    // when a new kind lacks its case.
    return {};
}

char16_t feedbackTypeIcon(FeedbackType type) {
    // Material Icons outlined variants: bug report, light bulb, chat bubble.
    switch (type) {
        case FeedbackType::bug:
            return 0xe868;
        case FeedbackType::feature:
            return 0xe90f;
        case FeedbackType::other:
            return 0xe0cb;
    }
    return 0;
}

QString feedbackTypeHint(FeedbackType type) {
    switch (type) {
        case FeedbackType::bug:
            return QStringLiteral(
                "Beschreibe den Fehler so genau wie möglich...\n\nWas hast du getan?\nWas ist passiert?\nWas hättest "
                "du "
                "erwartet?");
        case FeedbackType::feature:
            return QStringLiteral("Was wünschst du dir?\n\nBeschreibe die Funktion und warum sie hilfreich wäre...");
        case FeedbackType::other:
            return QStringLiteral("Dein Feedback...");
    }
    return {};
}

QString feedbackTypeWireValue(FeedbackType type) {
    switch (type) {
        case FeedbackType::bug:
            return QStringLiteral("bug");
        case FeedbackType::feature:
            return QStringLiteral("feature");
        case FeedbackType::other:
            return QStringLiteral("sonstiges");
    }
    return {};
}

// Returns the message to show, or nullopt when the text passes. "  kurz  " trims to 4 characters
// and is refused; exactly 10 pass. size() counts UTF-16 units, so an emoji outside the basic plane
// counts as 2. kFeedbackMaxLength is not checked here.
std::optional<QString> feedbackTextError(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Bitte beschreibe dein Feedback.");
    if (trimmed.size() < 10)
        return QStringLiteral("Bitte gib etwas mehr Details an (min. 10 Zeichen).");
    return std::nullopt;
}

QString feedbackAppVersion(const QString& version, const QString& buildNumber) {
    return version + QLatin1Char('+') + buildNumber;
}

QString feedbackDeviceInfo(const QString& osVersion) { return QStringLiteral("windows ") + osVersion; }

}  // namespace lockmere
