/*
 * Turns an exception thrown while a widget is built into a report and an ErrorView. A factory that
 * returns nullptr has not failed: the null goes to the caller unreported.
 */
#include "app/ui/navigation/FrameworkErrors.h"

#include "app/core/errors/Exceptions.h"
#include "app/core/errors/FailureLog.h"
#include "app/platform/Environment.h"
#include "app/ui/UiLog.h"
#include "app/ui/widgets/ErrorView.h"

#include <QDebug>

namespace lockmere {

void FrameworkErrors::report(std::exception_ptr error, const QString& context) {
    // A hook replaces present rather than adding to it, so a hook that wants the log line calls
    // present itself.
    if (const auto& hook = Environment::current().part<HookSlot>().hook)
        hook(error, context);
    else
        present(error, context);
}

void FrameworkErrors::present(std::exception_ptr error, const QString& context) {
    logFailure(lcUi(), QStringLiteral("Building ") + context, error);
}

QWidget* buildGuarded(const std::function<QWidget*()>& factory, const QString& context) {
    try {
        if (QWidget* widget = factory())
            return widget;
        return nullptr;
    } catch (...) {
        FrameworkErrors::report(std::current_exception(), context);
        return new ErrorView;
    }
}

}  // namespace lockmere
