#pragma once

#include "app/ui/widgets/Chip.h"

#include <functional>
#include <optional>

namespace lockmere {

// One selectable category: icon and name, fully rounded. Selected: accent icon and name on a
// light accent background with an accent border; otherwise a faded icon, the normal text
// colour and a neutral border. A tap runs the callback whatever the state; what selection
// means is the caller's business. Without an icon it shows categoryIcon of the name.
class CategoryChip : public Chip {
    Q_OBJECT
public:
    CategoryChip(const QString& name, bool selected, std::function<void()> onTap,
                 std::optional<char16_t> icon = std::nullopt, QWidget* parent = nullptr);

    QString name() const { return text(); }
};

}  // namespace lockmere
