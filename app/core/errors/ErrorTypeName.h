#pragma once

#include "app/core/errors/Exceptions.h"

#include <QString>

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace lockmere {

// The type of an error for a log line (never its text, which may hold user data): the class name
// of our own exceptions, the demangled C++ type of others.
inline QString errorTypeName(const std::exception& e) {
    if (const auto* own = dynamic_cast<const LockmereException*>(&e))
        return own->className();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : typeid(e).name());
}

inline QString errorTypeName(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorTypeName(e);
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

}  // namespace lockmere
