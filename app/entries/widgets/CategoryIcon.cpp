/*
 * Compares a lower-cased copy of the name with fixed keys and returns at the first match, so
 * "Banking" and "BANKING" share a glyph while "Bank" or " banking" falls through to the label.
 */
#include "app/entries/widgets/CategoryIcon.h"
#include "app/ui/widgets/MaterialIcons.h"

namespace lockmere {

char16_t categoryIcon(const QString& name) {
    const QString key = name.toLower();
    if (key == u"login")
        return icons::login;
    if (key == u"email")
        return icons::email;
    if (key == u"banking")
        return icons::accountBalance;
    if (key == u"social")
        return icons::group;
    if (key == u"shopping")
        return icons::shoppingBag;
    if (key == u"development")
        return icons::code;
    if (key == u"sonstiges")
        return icons::folder;
    return icons::label;
}

}  // namespace lockmere
