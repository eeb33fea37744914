/*
 * Asks for a day in a calendar dialog and formats days for the field. The dialog belongs to the
 * window of `context`, and only accepting it, by OK or by activating a day in the calendar, yields
 * a date.
 */
#include "app/entries/edit/CustomFieldDatePicker.h"

#include "app/ui/dialogs/AppDialog.h"

#include <QCalendarWidget>
#include <QPointer>
#include <QPushButton>

namespace lockmere {

// Day and month are padded to two digits, the year is not padded: 5 March 2024 becomes
// "05.03.2024".
QString customFieldDateText(const QDate& date) {
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

QCoro::Task<std::optional<QDate>> pickCustomFieldDate(QWidget* context) {
    QWidget* host = context ? context->window() : nullptr;
    QPointer<AppDialog> dialog = new AppDialog(host, QString());
    dialog->setObjectName(QStringLiteral("customFieldDatePicker"));
    dialog->setLocale(QLocale(QLocale::German, QLocale::Germany));
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setLocale(QLocale(QLocale::German, QLocale::Germany));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setDateRange(QDate(1900, 1, 1), QDate(2100, 1, 1));
    calendar->setSelectedDate(QDate::currentDate());
    dialog->setBody(calendar);
    dialog->addAction(QStringLiteral("Abbrechen"), QDialog::Rejected, AppDialog::ActionStyle::text);
    dialog->addAction(QStringLiteral("OK"), QDialog::Accepted, AppDialog::ActionStyle::text);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, [d = dialog.data()] { d->accept(); });

    const int answer = co_await openDialog(dialog);
    std::optional<QDate> picked;
    // The dialog can be destroyed along with its host window during the await. `calendar` is its
    // child, so it may be read only while the dialog lives.
    if (dialog) {
        if (answer == QDialog::Accepted)
            picked = calendar->selectedDate();
        dialog->deleteLater();
    }
    co_return picked;
}

}  // namespace lockmere
