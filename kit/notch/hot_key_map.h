#pragma once

#include "kit/notch/hot_key_spec.h"
#include "kit/notch/jar.h"

#include <QString>
#include <QStringView>

#include <map>
#include <optional>

namespace orbly {

// What a global shortcut does: open the panel on a jar's tab, toggle the panel, or show
// the command palette.
struct HotKeyTarget {
    enum class Kind { jar, togglePanel, palette };

    Kind kind = Kind::togglePanel;
    // Meaningful for Kind::jar only.
    Jar jar = Jar::home;

    static HotKeyTarget forJar(Jar jar) { return {Kind::jar, jar}; }
    static HotKeyTarget togglePanel() { return {Kind::togglePanel, Jar::home}; }
    static HotKeyTarget palette() { return {Kind::palette, Jar::home}; }

    // The jar's raw value, "toggle" or "palette".
    QString rawValue() const;
    // "toggle", "palette" or the raw value of a jar that has a panel tab.
    static std::optional<HotKeyTarget> fromRawValue(QStringView rawValue);

    bool operator==(const HotKeyTarget& other) const {
        return kind == other.kind && (kind != Kind::jar || jar == other.jar);
    }
    // By identifier, in code-unit order: the order of the stored form.
    bool operator<(const HotKeyTarget& other) const { return rawValue() < other.rawValue(); }
};

// The global shortcuts. Every stored spec is valid and no spec is bound to two targets.
struct HotKeyMap {
    // Iterates in identifier order.
    std::map<HotKeyTarget, HotKeySpec> bindings;

    HotKeyMap() = default;
    // Assigns the pairs in identifier order: invalid specs are dropped, and of targets
    // sharing a spec the one whose identifier sorts last keeps it.
    explicit HotKeyMap(const std::map<HotKeyTarget, HotKeySpec>& bindings);

    // Reads "target=modifiers:key" entries joined by ";"; bad entries are skipped, a later
    // entry for a target wins. Absent text gives the empty map.
    static HotKeyMap fromStorageString(const std::optional<QString>& text);
    // Entries sorted by identifier, joined by ";".
    QString storageString() const;

    std::optional<HotKeySpec> spec(const HotKeyTarget& target) const;
    // No spec unbinds the target; a valid spec moves to the target from whichever target
    // held it; an invalid spec changes nothing.
    void assign(const std::optional<HotKeySpec>& spec, const HotKeyTarget& target);

    // The panel toggle on control-option-N and the palette on control-option-K.
    static const HotKeyMap& defaults();
    // Control-option-K.
    static HotKeySpec paletteDefault();
    // Gives an existing user the palette shortcut when neither the palette nor the
    // shortcut is taken: the new stored text, or nothing when there is nothing to write.
    static std::optional<QString> migratePaletteDefault(const std::optional<QString>& stored);

    bool operator==(const HotKeyMap&) const = default;
};

// Recognises a quick double tap of one modifier key. Times are seconds of the caller's
// monotonic clock.
struct DoubleTapDetector {
    // Longest time from the first release to the second.
    double interval = 0;
    // Longest hold that still counts as a tap.
    double maxHold = 0;
    std::optional<double> downAt;
    std::optional<double> lastTapAt;

    DoubleTapDetector(double interval, double maxHold) : interval(interval), maxHold(maxHold) {}

    // True exactly when this event completes a double tap. `interrupted` (another key
    // took part) forgets everything.
    bool handle(bool keyIsDown, bool interrupted, double time);
    void reset();

    bool operator==(const DoubleTapDetector&) const = default;
};

}  // namespace orbly
