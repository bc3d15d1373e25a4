// Every symbol name the kit's models and the app hand to the views has a glyph, so no
// tile, ear or palette row is drawn empty.

#include "app/shell/notch_actions.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/symbol_catalogue.h"
#include "kit/activities/custom_activity.h"
#include "kit/activities/volume_change_filter.h"
#include "kit/media/audio_output_device.h"
#include "kit/notch/command_palette.h"
#include "kit/notch/jar.h"
#include "kit/notch/notch_message.h"
#include "kit/notch/notch_tab.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace corvana {
namespace {

using namespace orbly;

// Every name the models can give, with where it came from.
QList<std::pair<QString, QString>> modelSymbolNames() {
    QList<std::pair<QString, QString>> names;
    for (const AudioOutputKind kind : allAudioOutputKinds) {
        names.append({symbolName(kind), QStringLiteral("audio output ") + toString(kind)});
    }
    for (const Jar jar : allJars) {
        names.append({symbol(jar), QStringLiteral("jar ") + toString(jar)});
    }
    for (const bool muted : {false, true}) {
        for (int step = 0; step <= 20; ++step) {
            names.append({VolumeChangeFilter::symbolName(muted, step / 20.0), QStringLiteral("volume")});
        }
    }
    names.append({NotchMessage::defaultSymbol(), QStringLiteral("notch message")});
    names.append({CustomActivity::defaultSymbol, QStringLiteral("custom activity")});

    PaletteContext context;
    for (const NotchTab tab : kAllNotchTabs) {
        context.tabs.append({tab, toString(tab), NotchActions::symbol(tab)});
        names.append({NotchActions::symbol(tab), QStringLiteral("tab ") + toString(tab)});
    }
    context.shortcuts = {QStringLiteral("Morning")};
    QList<PaletteItem> items = CommandPalette::defaultItems(context);
    for (const char* query : {"timer 5", "5 min tea", "focus 25", "note buy milk", "search invoice", "clip x"}) {
        const QString text = QString::fromLatin1(query);
        items += CommandPalette::typedItems(text.split(u' '), text, context.tabs);
    }
    for (const PaletteItem& item : items) {
        names.append({item.symbol, QStringLiteral("palette item ") + item.id});
    }
    return names;
}

TEST(SymbolNames, EveryModelNameMaps) {
    QSet<QString> seen;
    for (const auto& [name, source] : modelSymbolNames()) {
        ASSERT_FALSE(name.isEmpty()) << source.toStdString();
        seen.insert(name);
        EXPECT_TRUE(SymbolCatalogue::contains(name)) << name.toStdString() << " from " << source.toStdString();
    }
    // The walk reached every kind of name, the audio outputs' own ones included.
    for (const char* name : {"airpods", "airpodspro", "airpodsmax", "tv", "airplayaudio", "laptopcomputer",
                             "speaker.slash.fill", "speaker.wave.3.fill", "timer", "brain.head.profile"}) {
        EXPECT_TRUE(seen.contains(QString::fromLatin1(name))) << name;
    }
}

// Names the views use that no model produces yet: the extras palette, the clipboard's
// kind symbols, the palette's return mark and the dictation permission peek.
TEST(SymbolNames, ViewNamesMap) {
    for (const char* name : {"translate", "eyedropper", "gauge.with.dots.needle.50percent", "text.quote", "doc",
                             "phone", "envelope", "curlybraces", "return", "accessibility", "keyboard",
                             "mic.badge.xmark"}) {
        EXPECT_TRUE(SymbolCatalogue::contains(QString::fromLatin1(name))) << name;
    }
}

}  // namespace
}  // namespace corvana
