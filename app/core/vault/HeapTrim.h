#pragma once

namespace lockmere {

// Hands the heap's free pages back to the system a second after the call (at once without an
// application object). Opening a vault briefly needs several times the memory the open vault
// keeps (file text, decrypted text, parse tree), and the screens that follow the opened vault
// build their lists from it right after (sorting, filtering, rows); without this the allocator
// keeps that peak for the rest of the session. Later, not at once: the trim then catches the
// screens' temporaries too, and the unlock does not wait for it. The trim runs on the
// application's event loop; calls before it runs share it.
void releaseFreeHeap();

}  // namespace lockmere
