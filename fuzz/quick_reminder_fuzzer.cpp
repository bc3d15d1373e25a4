// Fuzzes the quick reminder parser over a fixed set of clocks in three time zones: UTC,
// Europe/Berlin on both sides of its daylight-saving changes and Pacific/Chatham (a
// quarter-hour offset with changes of its own). The first input byte picks the zone,
// the second the time, the third may change the parser's default hours; the rest is
// the text. Besides the sanitizers' checks it asserts that a result has a title, and
// that a due time is finite and lies after now unless it is on today's date ("today at
// 9" keeps today's time even when it has passed).

#include "fuzz/fuzz_support.h"
#include "kit/foundation/clock.h"
#include "kit/reminders/quick_reminder_parser.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <array>
#include <cmath>

namespace {

using orbly::fuzz::require;

constexpr const char* kTarget = "quick reminder fuzzer";

const QList<orbly::Calendar>& calendars() {
    static const QList<orbly::Calendar> list = {
        orbly::Calendar(QTimeZone::utc()),
        orbly::Calendar(QTimeZone("Europe/Berlin")),
        orbly::Calendar(QTimeZone("Pacific/Chatham")),
    };
    return list;
}

// Instants around the zones' changes in 2026, as seconds since 2001.
const QList<double>& nows() {
    static const QList<double> list = [] {
        const std::array<const char*, 10> instants = {
            "2026-06-10T14:30:00Z",      // an ordinary Wednesday afternoon
            "2026-06-10T14:30:00.500Z",  // with a fraction of a second
            "2026-03-28T22:30:00Z",      // Berlin: the evening before clocks go forward
            "2026-03-29T00:59:30Z",      // Berlin: half a minute before 02:00 becomes 03:00
            "2026-10-25T00:30:00Z",      // Berlin: 02:30, the first time
            "2026-10-25T01:30:00Z",      // Berlin: 02:30, the second time
            "2026-04-04T13:50:00Z",      // Chatham: ten minutes before clocks go back
            "2026-09-26T13:50:00Z",      // Chatham: ten minutes before clocks go forward
            "2026-12-31T23:59:59Z",      // the last second of a year
            "2001-01-01T00:00:00Z",      // the reference date itself
        };
        QList<double> times;
        for (const char* instant : instants) {
            const QDateTime moment = QDateTime::fromString(QString::fromLatin1(instant), Qt::ISODateWithMs);
            times.append(static_cast<double>(moment.toMSecsSinceEpoch()) / 1000 - orbly::kReferenceDateOffset);
        }
        return times;
    }();
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orbly::fuzz::Input input(data, size);
    const orbly::Calendar& calendar = calendars()[input.byte() % calendars().size()];
    const double now = nows()[input.byte() % nows().size()];
    orbly::QuickReminderParser parser(calendar);
    if (const std::uint8_t hours = input.byte(); hours & 0x80) {
        // Out-of-range hours included: they must fall back, never break.
        parser.defaultHour = static_cast<std::int8_t>(hours << 1) / 4;
        parser.tonightHour = (hours & 0x3f) - 16;
    }
    const QString text = input.restAsText();

    const auto parsed = parser.parse(text, now);
    if (!parsed) {
        return 0;
    }
    require(!parsed->title.isEmpty(), kTarget, "an empty title");
    if (parsed->due) {
        const double due = *parsed->due;
        require(std::isfinite(due), kTarget, "a due time that is not finite");
        const auto dueDay = calendar.startOfDay(due);
        const auto today = calendar.startOfDay(now);
        require(due > now || (dueDay && today && *dueDay == *today), kTarget,
                "a due time before now on another day");
    }
    return 0;
}
