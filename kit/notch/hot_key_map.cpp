/*
 * Keeps the global shortcuts unique and converts them to and from stored text, and detects double
 * taps of a key. Both the constructor and later edits go through assign, which drops invalid specs
 * and takes a spec away from its former target. Parsed text passes through the constructor, so
 * stored conflicts are settled by the same rule. DoubleTapDetector is independent of the map and
 * carries its state from one key event to the next.
 */
#include "kit/notch/hot_key_map.h"

#include "kit/notch/compact_stored_text.h"

#include <QStringList>

namespace orbly {

QString HotKeyTarget::rawValue() const {
    switch (kind) {
    case Kind::jar:
        return toString(jar);
    case Kind::togglePanel:
        return QStringLiteral("toggle");
    case Kind::palette:
        return QStringLiteral("palette");
    }
    return {};
}

std::optional<HotKeyTarget> HotKeyTarget::fromRawValue(QStringView rawValue) {
    if (rawValue == u"toggle") {
        return togglePanel();
    }
    if (rawValue == u"palette") {
        return palette();
    }
    const auto jar = jarFromString(rawValue);
    // A jar without a panel tab is refused, since its shortcut would have no tab to open.
    if (jar && isTab(*jar)) {
        return forJar(*jar);
    }
    return std::nullopt;
}

HotKeyMap::HotKeyMap(const std::map<HotKeyTarget, HotKeySpec>& pairs) {
    for (const auto& [target, spec] : pairs) {
        assign(spec, target);
    }
}

HotKeyMap HotKeyMap::fromStorageString(const std::optional<QString>& text) {
    // Collecting by target first means conflicts are settled by identifier, not by position in the
    // text: if "palette" and "toggle" share a spec, "toggle" keeps it in either order.
    std::map<HotKeyTarget, HotKeySpec> pairs;
    if (text) {
        for (const QStringView entry : QStringView(*text).split(u';', Qt::SkipEmptyParts)) {
            const QList<QStringView> pieces = compactText::splitOnce(entry, u'=');
            if (pieces.size() != 2) {
                continue;
            }
            const auto target = HotKeyTarget::fromRawValue(pieces[0]);
            const auto spec = HotKeySpec::fromStorageString(pieces[1]);
            if (target && spec) {
                pairs.insert_or_assign(*target, *spec);
            }
        }
    }
    return HotKeyMap(pairs);
}

QString HotKeyMap::storageString() const {
    QStringList entries;
    for (const auto& [target, spec] : bindings) {
        entries.append(target.rawValue() + u'=' + spec.storageString());
    }
    return entries.join(u';');
}

std::optional<HotKeySpec> HotKeyMap::spec(const HotKeyTarget& target) const {
    const auto found = bindings.find(target);
    if (found == bindings.end()) {
        return std::nullopt;
    }
    return found->second;
}

void HotKeyMap::assign(const std::optional<HotKeySpec>& newSpec, const HotKeyTarget& target) {
    if (!newSpec) {
        bindings.erase(target);
        return;
    }
    // Leaving before the erase below keeps the target's present binding.
    if (!newSpec->isValid()) {
        return;
    }
    // The former holder has to go before the insertion, or one spec would be bound twice.
    std::erase_if(bindings,
                  [&](const auto& binding) { return binding.second == *newSpec && !(binding.first == target); });
    bindings.insert_or_assign(target, *newSpec);
}

const HotKeyMap& HotKeyMap::defaults() {
    static const HotKeyMap map({
        {HotKeyTarget::togglePanel(), HotKeySpec{45, HotKeyModifiers::control | HotKeyModifiers::option}},
        {HotKeyTarget::palette(), paletteDefault()},
    });
    return map;
}

HotKeySpec HotKeyMap::paletteDefault() {
    return {40, HotKeyModifiers::control | HotKeyModifiers::option};
}

std::optional<QString> HotKeyMap::migratePaletteDefault(const std::optional<QString>& stored) {
    // Absent text is left absent, so nothing is written for a user with no stored shortcuts.
    if (!stored) {
        return std::nullopt;
    }
    HotKeyMap map = fromStorageString(stored);
    if (map.spec(HotKeyTarget::palette())) {
        return std::nullopt;
    }
    // Without this check, assign would take the shortcut away from the target the user gave it to.
    for (const auto& binding : map.bindings) {
        if (binding.second == paletteDefault()) {
            return std::nullopt;
        }
    }
    map.assign(paletteDefault(), HotKeyTarget::palette());
    return map.storageString();
}

// A tap is judged on release. With an interval of 0.4 and a longest hold of 0.25, down at 0, up at
// 0.1, down at 0.3 and up at 0.4 gives true, as the releases are 0.3 apart.
bool DoubleTapDetector::handle(bool keyIsDown, bool interrupted, double time) {
    if (interrupted) {
        reset();
        return false;
    }
    if (keyIsDown) {
        downAt = time;
        return false;
    }
    // After an interruption or reset, the release of a key still held arrives without a press and
    // must not count as a tap.
    if (!downAt) {
        return false;
    }
    const double hold = time - *downAt;
    downAt.reset();
    if (!(hold <= maxHold)) {
        lastTapAt.reset();
        return false;
    }
    if (lastTapAt && time - *lastTapAt <= interval) {
        // Forgetting the pair makes a third quick tap start a new one instead of completing
        // another.
        lastTapAt.reset();
        return true;
    }
    // A tap that comes too late for the previous one becomes the first of the next pair.
    lastTapAt = time;
    return false;
}

void DoubleTapDetector::reset() {
    downAt.reset();
    lastTapAt.reset();
}

}  // namespace orbly
