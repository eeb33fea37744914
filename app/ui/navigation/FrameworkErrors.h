#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace lockmere {

// What happens with an error that the user interface catches while it builds a screen
// element. By default the error is only presented (a log line); the start-up installs a hook
// in the environment (`HookSlot`) that presents it and then hands it to the crash reporter.
class FrameworkErrors {
public:
    using Hook = std::function<void(std::exception_ptr error, const QString& context)>;
    struct HookSlot {
        Hook hook;
    };

    static void report(std::exception_ptr error, const QString& context);

    // The default presentation: one warning line with the error's text.
    static void present(std::exception_ptr error, const QString& context);
};

// Builds a screen element with `factory`; when that throws, the error goes to the framework
// error hook and an ErrorView stands in for the element, so the rest of the screen stays usable.
QWidget* buildGuarded(const std::function<QWidget*()>& factory, const QString& context);

}  // namespace lockmere
