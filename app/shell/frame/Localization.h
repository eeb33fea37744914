#pragma once

namespace lockmere {

// German (Germany) for the whole program, with Qt's own German texts for its standard
// controls and dialogs (qtbase_de). English stays Qt's built-in fallback. Idempotent.
void installGermanLocale();

}  // namespace lockmere
