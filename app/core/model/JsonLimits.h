#pragma once

#include "app/platform/text/JsonLimits.h"

namespace lockmere::json {

// Throws JsonSyntaxError (app/core/model/Json.h) when `utf8` breaks the limits of
// jsonLimitViolation; every json::parse checks them first.
void checkLimits(std::string_view utf8);

}  // namespace lockmere::json
