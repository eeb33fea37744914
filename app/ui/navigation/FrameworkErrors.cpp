#include "app/ui/navigation/FrameworkErrors.h"

#include "app/core/errors/Exceptions.h"
#include "app/ui/widgets/ErrorView.h"

#include <QDebug>

namespace lockmere {

namespace {
FrameworkErrors::Hook& hookSlot() {
    static FrameworkErrors::Hook hook;
    return hook;
}
}  // namespace

void FrameworkErrors::setHook(Hook hook) { hookSlot() = std::move(hook); }

void FrameworkErrors::report(std::exception_ptr error, const QString& context) {
    if (auto& hook = hookSlot())
        hook(error, context);
    else
        present(error, context);
}

void FrameworkErrors::present(std::exception_ptr error, const QString& context) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Error while building" << context << "-" << errorText(e);
    } catch (...) {
        qWarning().noquote() << "Unknown error while building" << context;
    }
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
