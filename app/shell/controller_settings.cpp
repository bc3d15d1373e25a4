/*
 * Takes a snapshot of the stored settings as plain values, turning stored strings into typed ones
 * through each type's own parser. A later change in the store does not reach a snapshot; it takes
 * a new read and a comparison with the old one to notice it.
 */
#include "app/shell/controller_settings.h"

#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"

namespace orbly {

namespace {

const QString key(QLatin1String name) {
    return QString(name);
}

}  // namespace

ControllerSettings ControllerSettings::read(const SettingsStore& s, DisplayPreferences displays) {
    namespace D = OrblyDefaults;
    ControllerSettings r;
    r.delay = s.doubleValue(key(D::hoverDelay));
    r.hideInFullScreen = s.boolValue(key(D::hideInFullScreen));
    r.jars = JarLayout::load(s);
    // Without a stored value the tab stays empty, which keeps "not set" apart from a chosen tab.
    if (const auto text = s.stringValue(key(D::defaultTab))) {
        r.defaultTab = notchTabFromString(*text);
    }
    r.displays = std::move(displays);
    r.clipboardHistory = s.boolValue(key(D::clipboardHistoryEnabled));
    r.clipboardPersist = s.boolValue(key(D::clipboardPersistHistory));
    r.clipboardRetention = clipboardRetentionFromSetting(s.stringValue(key(D::clipboardRetention)));
    r.minimal = s.boolValue(key(D::minimalMode));
    r.hoverIntent = s.boolValue(key(D::hoverIntent));
    r.jiggleBasket = s.boolValue(key(D::jiggleBasket));
    r.swipeToOpen = s.boolValue(key(D::swipeToOpen));
    const auto mode = s.stringValue(key(D::swipeSeekMode));
    // A missing value compares unequal to "seek", so it gives tracks, as does any other text.
    r.swipeMode = mode == QStringLiteral("seek") ? SwipeSeekMode::seek : SwipeSeekMode::tracks;
    r.hotKeys = HotKeyMap::fromStorageString(s.stringValue(key(D::hotKeys)));
    // Not registered: on unless the key holds a value.
    const QString earPeekKey = QStringLiteral("earPeekControls");
    r.earPeek = s.value(earPeekKey).isValid() ? s.boolValue(earPeekKey) : true;
    r.panelSize = panelSizeFromStored(s.stringValue(key(D::panelSize)));
    r.hiddenApps = AppHideList::fromStoredValue(s.stringValue(key(D::hiddenApps)));
    r.showInCaptures = s.boolValue(key(D::showInScreenCaptures));
    return r;
}

NotchLayout ControllerSettings::layout() const {
    // Derived from panelSize on each call, so it needs no place in the comparison.
    return applied(panelSize, NotchLayout::standard);
}

// A new field has to be added both to read and here; left out here, a change to it alone would
// make two snapshots look equal.
bool ControllerSettings::operator==(const ControllerSettings& o) const {
    return delay == o.delay && hideInFullScreen == o.hideInFullScreen && jars == o.jars &&
           defaultTab == o.defaultTab && displays == o.displays && clipboardHistory == o.clipboardHistory &&
           clipboardPersist == o.clipboardPersist && clipboardRetention == o.clipboardRetention &&
           minimal == o.minimal && hoverIntent == o.hoverIntent && jiggleBasket == o.jiggleBasket &&
           swipeToOpen == o.swipeToOpen && swipeMode == o.swipeMode && hotKeys == o.hotKeys &&
           earPeek == o.earPeek && panelSize == o.panelSize && hiddenApps == o.hiddenApps &&
           showInCaptures == o.showInCaptures;
}

}  // namespace orbly
