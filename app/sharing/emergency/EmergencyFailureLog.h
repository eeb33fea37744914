#pragma once

#include <QString>

#include <exception>

namespace lockmere::emergency {

// Warning line "<operation> failed: <type> (<kind>)" under lockmere.sharing (never a message,
// the password or a key).
void logFailure(const char* operation, std::exception_ptr failure);

}  // namespace lockmere::emergency
