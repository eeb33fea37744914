#pragma once

class QScrollArea;
class QWidget;

namespace lockmere {

// The frame of the access screens: `column` (at most 420 px wide) centred horizontally, 24 px
// from the edges, in a scroll area without frame or horizontal scrolling.
QScrollArea* centredScrollColumn(QWidget* column);

}  // namespace lockmere
