#pragma once

#include "app/core/errors/Exceptions.h"

#include <exception>

namespace lockmere {

// The kind of any failure: our own exceptions carry it; the library and transport errors that
// pass through unchanged are classified by their type (transport failures are `network`,
// malformed JSON or text is `corrupt`, a failed GCM tag is `wrongPassword`); anything else is
// `unknown`.
ErrorKind errorKindOf(const std::exception& error);
ErrorKind errorKindOf(std::exception_ptr error);

}  // namespace lockmere
