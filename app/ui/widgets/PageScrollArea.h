#pragma once

class QScrollArea;
class QWidget;

namespace lockmere {

// The scroll area of a page body: frameless, scrolls vertically only, its content as wide as
// the area.
QScrollArea* newPageScrollArea(QWidget* parent = nullptr);

}  // namespace lockmere
