#pragma once

#include <QDate>

#include <qcorotask.h>

#include <optional>

class QWidget;

namespace lockmere {

// The date picker of date custom fields, in German whatever the system language: opens on
// today (not on the date the field holds), from 1 January 1900 to 1 January 2100. Nothing
// when cancelled.
QCoro::Task<std::optional<QDate>> pickCustomFieldDate(QWidget* context);

// A picked date as it goes into the field: dd.MM.yyyy.
QString customFieldDateText(const QDate& date);

}  // namespace lockmere
