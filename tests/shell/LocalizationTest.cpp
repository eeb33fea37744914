#include "app/shell/frame/Localization.h"

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

namespace lockmere {
namespace {

TEST(LocalizationTest, QtsOwnTextsAndFormatsAreGerman) {
    installGermanLocale();
    installGermanLocale();  // once is enough; a second call changes nothing
    EXPECT_EQ(QLocale().name(), QStringLiteral("de_DE"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1.234,5"));
}

}  // namespace
}  // namespace lockmere
