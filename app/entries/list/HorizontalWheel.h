#pragma once

class QAbstractScrollArea;

namespace lockmere {

// Lets the mouse wheel scroll a row that only scrolls sideways (chip rows).
void scrollSidewaysByWheel(QAbstractScrollArea* area);

}  // namespace lockmere
