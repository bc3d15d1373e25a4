/*
 * Keeps the panel's extra tabs in order along with the id of the visible one, and hashes panel
 * modes consistently with their equality. List changes and visibility changes are announced by
 * separate signals.
 */
#include "app/calls/call_notes_panel_tabs.h"
#include "app/calls/call_notes_mode.h"

namespace orbly {

std::size_t qHash(const CallNotesMode& mode, std::size_t seed) {
    seed = ::qHash(static_cast<int>(mode.kind()), seed);
    // Notes and prompter carry no payload, so the kind mixed into the seed is their whole hash.
    switch (mode.kind()) {
    case CallNotesMode::Kind::notesNote:
        return ::qHash(mode.noteID(), seed);
    case CallNotesMode::Kind::tab:
        return ::qHash(mode.tabID(), seed);
    default:
        return seed;
    }
}

CallNotesPanelTabs::CallNotesPanelTabs(QObject* parent) : QObject(parent) {}

void CallNotesPanelTabs::setTab(const Tab& tab) {
    // A known id is replaced and moves to the end: setting A again in the list A, B gives B, A.
    tabs_.removeIf([&tab](const Tab& other) { return other.id == tab.id; });
    tabs_.append(tab);
    Q_EMIT tabsChanged();
}

void CallNotesPanelTabs::removeTab(const QString& id) {
    if (tabs_.removeIf([&id](const Tab& other) { return other.id == id; }) > 0) {
        Q_EMIT tabsChanged();
    }
    // Checked even when no tab was removed, so the id cannot stay visible after this call.
    if (visibleTabID_ == id) {
        setVisibleTabID(std::nullopt);
    }
}

void CallNotesPanelTabs::setVisibleTabID(const std::optional<QString>& id) {
    // Lets callers publish the same id repeatedly without waking the observers.
    if (visibleTabID_ == id) {
        return;
    }
    visibleTabID_ = id;
    Q_EMIT visibleTabIDChanged();
}

void CallNotesPanelTabs::showNotes() {
    if (showNotesHandler) {
        showNotesHandler();
    }
}

QVariantList CallNotesPanelTabs::tabList() const {
    QVariantList list;
    for (const Tab& tab : tabs_) {
        list.append(QVariantMap{{QStringLiteral("id"), tab.id},
                                {QStringLiteral("title"), tab.title},
                                {QStringLiteral("symbol"), tab.symbol},
                                {QStringLiteral("content"), tab.content},
                                {QStringLiteral("properties"), tab.properties}});
    }
    return list;
}

}  // namespace orbly
