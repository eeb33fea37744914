#pragma once

namespace lockmere {

// Hands the heap's free pages back to the system. Opening a vault briefly needs several times
// the memory the open vault keeps (file text, decrypted text, parse tree); without this the
// allocator keeps that peak for the rest of the session.
void releaseFreeHeap();

}  // namespace lockmere
