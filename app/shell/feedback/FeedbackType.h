#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace lockmere {

// The kinds of feedback, in the order of the segmented button.
enum class FeedbackType { bug, feature, other };

const QList<FeedbackType>& feedbackTypes();

QString feedbackTypeLabel(FeedbackType type);
char16_t feedbackTypeIcon(FeedbackType type);
QString feedbackTypeHint(FeedbackType type);
// The value of "type" in the request: "bug", "feature", "sonstiges".
QString feedbackTypeWireValue(FeedbackType type);

inline constexpr int kFeedbackMaxLength = 5000;

// The form's check of the text: after trimming, empty or fewer than 10 characters are refused.
std::optional<QString> feedbackTextError(const QString& text);

// "<version>+<build>", e.g. "1.4.2+17".
QString feedbackAppVersion(const QString& version, const QString& buildNumber);
// "windows <operating system version>".
QString feedbackDeviceInfo(const QString& osVersion);

}  // namespace lockmere
