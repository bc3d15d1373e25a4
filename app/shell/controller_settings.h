#pragma once

#include "kit/clipboard/clipboard_history.h"
#include "kit/notch/app_hide_list.h"
#include "kit/notch/display_preferences.h"
#include "kit/notch/hot_key_map.h"
#include "kit/notch/jar_layout.h"
#include "kit/notch/notch_geometry.h"
#include "kit/notch/notch_tab.h"
#include "kit/notch/panel_appearance.h"
#include "kit/notch/swipe_interpreter.h"

#include <optional>

namespace orbly {

class SettingsStore;

// Every setting the notch controller acts on, read at once. Compared as a whole to find
// out whether anything changed; applied in one fixed order by the controller.
struct ControllerSettings {
    // Not clamped here: the hover timing clamps.
    double delay = 0;
    bool hideInFullScreen = false;
    JarLayout jars;
    std::optional<NotchTab> defaultTab;
    DisplayPreferences displays;
    bool clipboardHistory = false;
    bool clipboardPersist = false;
    ClipboardRetention clipboardRetention = ClipboardRetention::day;
    bool minimal = false;
    bool hoverIntent = false;
    bool jiggleBasket = false;
    bool swipeToOpen = false;
    SwipeSeekMode swipeMode = SwipeSeekMode::tracks;
    HotKeyMap hotKeys;
    bool earPeek = true;
    PanelSize panelSize = PanelSize::standard;
    AppHideList hiddenApps;
    bool showInCaptures = false;

    // Reads the store now; the display preferences are resolved by the caller for the
    // connected displays. Writes nothing.
    static ControllerSettings read(const SettingsStore& settings, DisplayPreferences displays);

    // The layout constants with the expanded size of `panelSize`.
    NotchLayout layout() const;

    // Field by field; a NaN delay equals nothing, itself included.
    bool operator==(const ControllerSettings& other) const;
};

}  // namespace orbly
