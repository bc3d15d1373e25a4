// Fuzzes the orbly:// URL reader with the text a desktop hands over and with the forms a
// QUrl gives of it (a link passed on as a QUrl is turned back into text, decoded or
// encoded). Besides the sanitizers' checks it asserts that a URL gives a command or
// nothing, and that no command carries a text with a raw control character or beyond
// its length.

#include "fuzz/fuzz_support.h"
#include "kit/foundation/qstring_text.h"
#include "kit/notch/notch_url.h"
#include "kit/timers/timer_format.h"

#include <QUrl>

#include <cmath>

namespace {

using orbly::NotchCommand;
using orbly::NotchMessage;
using orbly::fuzz::require;

constexpr const char* kTarget = "notch url fuzzer";

bool hasControl(const QString& text) {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control) {
            return true;
        }
    }
    return false;
}

// A title-like text: one line of visible text within its limit.
void checkLine(const QString& text, qsizetype limit, const char* what) {
    require(!text.isEmpty(), kTarget, what);
    require(!hasControl(text), kTarget, what);
    require(orbly::text::graphemeCount(text) <= limit, kTarget, what);
}

void check(const QString& url) {
    const auto command = orbly::NotchURL::parse(url);
    if (!command) {
        return;
    }
    if (const auto* timer = command->as<NotchCommand::StartTimer>()) {
        require(timer->seconds >= orbly::TimerFormat::minimumDuration &&
                    timer->seconds <= orbly::TimerFormat::maximumDuration && timer->seconds == std::round(timer->seconds),
                kTarget, "a timer length out of range");
        if (timer->label) {
            checkLine(*timer->label, 40, "a timer label that is no clean line");
        }
    } else if (const auto* focus = command->as<NotchCommand::StartFocus>()) {
        require(!focus->minutes || (*focus->minutes >= 1 && *focus->minutes <= 1440), kTarget,
                "focus minutes out of range");
    } else if (const auto* shown = command->as<NotchCommand::ShowMessage>()) {
        const NotchMessage& message = shown->message;
        checkLine(message.title(), NotchMessage::titleLimit, "a message title that is no clean line");
        if (message.subtitle()) {
            checkLine(*message.subtitle(), NotchMessage::subtitleLimit, "a subtitle that is no clean line");
        }
        checkLine(message.symbol(), NotchMessage::symbolLimit, "a symbol that is no clean line");
        require(message.seconds() >= NotchMessage::secondsRange.lowerBound &&
                    message.seconds() <= NotchMessage::secondsRange.upperBound,
                kTarget, "a message duration out of range");
    } else if (const auto* note = command->as<NotchCommand::NewNote>()) {
        require(!note->text || !note->text->isEmpty(), kTarget, "an empty note text");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromUtf8(bytes);
    check(text);
    // A link typed without the scheme reaches the reader only with it.
    if (!text.startsWith(QLatin1String("orbly:"), Qt::CaseInsensitive)) {
        check(QStringLiteral("orbly://") + text);
    }
    const QUrl tolerant(text, QUrl::TolerantMode);
    check(tolerant.toString());
    check(tolerant.toString(QUrl::FullyEncoded));
    check(QUrl::fromEncoded(bytes).toString());
    return 0;
}
