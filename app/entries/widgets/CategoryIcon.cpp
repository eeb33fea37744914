#include "app/entries/widgets/CategoryIcon.h"

#include "app/entries/widgets/EntryGlyphs.h"

namespace lockmere {

char16_t categoryIcon(const QString& name) {
    const QString key = name.toLower();
    if (key == u"login")
        return entryGlyphs::login;
    if (key == u"email")
        return entryGlyphs::email;
    if (key == u"banking")
        return entryGlyphs::accountBalance;
    if (key == u"social")
        return entryGlyphs::group;
    if (key == u"shopping")
        return entryGlyphs::shoppingBag;
    if (key == u"development")
        return entryGlyphs::code;
    if (key == u"sonstiges")
        return entryGlyphs::folder;
    return entryGlyphs::label;
}

}  // namespace lockmere
