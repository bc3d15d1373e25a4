// Fuzzes the recogniser of copied text (colour, JSON, e-mail address, phone number,
// existing file path, shell command) and the actions it offers. Besides the sanitizers it
// checks that the file system is asked at most once, that a path is absolute and
// standardised and was asked about, that an address or number is the trimmed text, and
// that every offered text action but formatting gives its text.

#include "fuzz/fuzz_support.h"
#include "kit/clipboard/clipboard_detector.h"
#include "kit/clipboard/clipboard_smart_action.h"

#include <QDir>

namespace {

using orbly::ClipboardSmart;
using orbly::fuzz::require;

constexpr const char* kTarget = "clipboard classify fuzzer";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    int asked = 0;
    orbly::ClipboardDetector detector;
    detector.homeDirectory = QStringLiteral("/home/ana");
    // Every path exists: the rule's own checks decide.
    detector.fileExists = [&](const QString&) {
        ++asked;
        return true;
    };
    const auto smart = detector.detect(text);
    require(asked <= 1, kTarget, "the file system asked more than once");
    if (!smart) {
        return 0;
    }
    switch (smart->kind()) {
    case ClipboardSmart::Kind::path: {
        const QString& path = std::get<ClipboardSmart::Path>(smart->value).path;
        require(path.startsWith(u'/') && path == QDir::cleanPath(path), kTarget, "a path not absolute or clean");
        require(asked == 1, kTarget, "a path the file system was not asked about");
        break;
    }
    case ClipboardSmart::Kind::email:
        require(std::get<ClipboardSmart::Email>(smart->value).address == text.trimmed(), kTarget,
                "an address that is not the trimmed text");
        break;
    case ClipboardSmart::Kind::phone:
        require(std::get<ClipboardSmart::Phone>(smart->value).number == text.trimmed(), kTarget,
                "a number that is not the trimmed text");
        break;
    default:
        break;
    }
    for (const orbly::ClipboardSmartAction action : smart->actions(text)) {
        // Formatting reads the values, which a valid text may not give (a number beyond a
        // double, over-deep nesting); every other text action has its text.
        if (orbly::producesText(action) && action != orbly::ClipboardSmartAction::formatJSON) {
            require(smart->output(action, text).has_value(), kTarget, "a text action without a text");
        } else {
            smart->actionURL(action);
        }
    }
    for (const orbly::ClipboardSmartAction action : orbly::kAllClipboardSmartActions) {
        smart->output(action, text);
        smart->actionURL(action);
    }
    return 0;
}
