#include "kit/foundation/icu_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace orbly {
namespace {

TEST(IcuHoursMinutes, NarrowUnitsWithZeroUnitsLeftOut) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        QLocale locale;
        std::int64_t minutes;
        const char16_t* text;
    } cases[] = {
        {english, 125, u"2h 5m"},
        {english, 60, u"1h"},
        {english, 90, u"1h 30m"},
        {english, 300, u"5h"},
        {english, 45, u"45m"},
        {english, 0, u"0m"},
        // Bad input never goes negative.
        {english, -5, u"0m"},
        // The locale's own units and separators.
        {QLocale(QLocale::German, QLocale::Germany), 125, u"2 Std., 5 Min."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IcuFormat::formatHoursMinutes(c.minutes, c.locale), QString::fromUtf16(c.text))
            << c.locale.name().toStdString() << " " << c.minutes;
    }
    // The largest count still formats (no overflow on the way to hours).
    EXPECT_FALSE(IcuFormat::formatHoursMinutes(std::numeric_limits<std::int64_t>::max(), english).isEmpty());
}

}  // namespace
}  // namespace orbly
