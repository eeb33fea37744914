/*
 * Hands the base Chip its name and icon, calling categoryIcon for the fallback, and connects the
 * tap only when a callback was given, since invoking an empty std::function would throw.
 */
#include "app/entries/widgets/CategoryChip.h"

#include "app/entries/widgets/CategoryIcon.h"

namespace lockmere {

CategoryChip::CategoryChip(const QString& name, bool selected, std::function<void()> onTap,
                           std::optional<char16_t> icon, QWidget* parent)
    : Chip(name, icon.value_or(categoryIcon(name)), parent) {
    setSelected(selected);
    if (onTap)
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
}

}  // namespace lockmere
