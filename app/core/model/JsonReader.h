#pragma once

#include "app/core/model/JsonTreeBuilder.h"

#include <string_view>

namespace lockmere {

// Reads a JSON text into the tree builder, accepting exactly what the library's parser
// accepts. It exists for two reasons: the library's lexer copies every token into buffers it
// grows and frees unwiped (a payload's passwords stayed in freed memory), and it appends the
// large base64 texts one character at a time. Texts go straight into the tree's own strings.
// Returns false on any malformed input, leaving the builder unusable; the caller then asks the
// library's parser for its error message.
bool readJson(std::string_view utf8, JsonTreeBuilder& builder);

}  // namespace lockmere
