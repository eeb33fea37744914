#pragma once

class QWidget;

namespace lockmere {

// Whether an access screen is still the one on show: it exists, its start gate (if it stands
// under one) still shows it, and its page is still on the navigator stack (if it has one).
// After every wait a screen checks this before it changes its own state.
bool isScreenStillShown(const QWidget* screen);

}  // namespace lockmere
