#pragma once

// Compiled ahead of every file of the modules and tests (first precompiled header, or -include):
// a coroutine task that is neither awaited nor handed on (runDetached, a member, a caller) would
// lose its failure and outlive whatever it uses, so discarding one is an error
// (-Werror=unused-result). Declared before QCoro's own declaration, which takes the attribute.
namespace QCoro {
template <typename T>
class [[nodiscard]] Task;
}  // namespace QCoro
