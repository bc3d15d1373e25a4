#pragma once

#include "kit/notch/notch_message.h"
#include "kit/notch/notch_tab.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <variant>

namespace orbly {

// What anything may ask the notch to do: URLs, Shortcuts actions and the command palette
// all produce these, and the app's notch actions perform them.
struct NotchCommand {
    struct OpenPanel {
        std::optional<NotchTab> tab;
        bool operator==(const OpenPanel&) const = default;
    };
    struct StartTimer {
        double seconds = 0;
        std::optional<QString> label;
        bool operator==(const StartTimer&) const = default;
    };
    struct StartFocus {
        // Absent means `defaultFocusMinutes`.
        std::optional<std::int64_t> minutes;
        bool operator==(const StartFocus&) const = default;
    };
    struct RunShortcut {
        QString name;
        bool operator==(const RunShortcut&) const = default;
    };
    struct SearchClipboard {
        QString text;
        bool operator==(const SearchClipboard&) const = default;
    };
    struct NewNote {
        std::optional<QString> text;
        bool operator==(const NewNote&) const = default;
    };
    struct ShowMessage {
        NotchMessage message;
        bool operator==(const ShowMessage&) const = default;
    };
    struct RunExtension {
        QString id;  // a feature command id
        std::optional<QString> argument;
        bool operator==(const RunExtension&) const = default;
    };
    struct TogglePanel {
        bool operator==(const TogglePanel&) const = default;
    };
    struct ClosePanel {
        bool operator==(const ClosePanel&) const = default;
    };
    struct OpenPalette {
        bool operator==(const OpenPalette&) const = default;
    };
    struct ClearShelf {
        bool operator==(const ClearShelf&) const = default;
    };

    using Value = std::variant<OpenPanel, StartTimer, StartFocus, RunShortcut, SearchClipboard,
                               NewNote, ShowMessage, RunExtension, TogglePanel, ClosePanel,
                               OpenPalette, ClearShelf>;

    static constexpr std::int64_t defaultFocusMinutes = 25;

    static NotchCommand openPanel(std::optional<NotchTab> tab = std::nullopt) { return {OpenPanel{tab}}; }
    static NotchCommand startTimer(double seconds, std::optional<QString> label = std::nullopt) {
        return {StartTimer{seconds, std::move(label)}};
    }
    static NotchCommand startFocus(std::optional<std::int64_t> minutes = std::nullopt) {
        return {StartFocus{minutes}};
    }
    static NotchCommand runShortcut(QString name) { return {RunShortcut{std::move(name)}}; }
    static NotchCommand searchClipboard(QString text) { return {SearchClipboard{std::move(text)}}; }
    static NotchCommand newNote(std::optional<QString> text = std::nullopt) {
        return {NewNote{std::move(text)}};
    }
    static NotchCommand showMessage(NotchMessage message) { return {ShowMessage{std::move(message)}}; }
    static NotchCommand runExtension(QString id, std::optional<QString> argument = std::nullopt) {
        return {RunExtension{std::move(id), std::move(argument)}};
    }
    static NotchCommand togglePanel() { return {TogglePanel{}}; }
    static NotchCommand closePanel() { return {ClosePanel{}}; }
    static NotchCommand openPalette() { return {OpenPalette{}}; }
    static NotchCommand clearShelf() { return {ClearShelf{}}; }

    template <typename Case>
    bool is() const {
        return std::holds_alternative<Case>(value);
    }
    template <typename Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }

    bool operator==(const NotchCommand&) const = default;

    Value value;
};

// The ids under which features receive commands: a feature id, a dot and an action.
namespace FeatureCommandID {

inline const QString dictationToggle = QStringLiteral("dictation.toggle");
inline const QString callNotesShow = QStringLiteral("callnotes.show");
// The windows a tray menu offers, for desktops without a tray.
inline const QString aboutShow = QStringLiteral("help.about");
inline const QString helpShow = QStringLiteral("help.documentation");
inline const QString welcomeShow = QStringLiteral("onboarding.welcome");
// The argument of a `runExtension` command that came through an orbly:// URL.
inline const QString urlSource = QStringLiteral("url");

// The first non-empty run without "."; the id itself when it has none.
QString featureID(QStringView commandID);

}  // namespace FeatureCommandID

}  // namespace orbly
