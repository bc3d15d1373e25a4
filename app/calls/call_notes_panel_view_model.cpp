/*
 * Works out what the call-notes panel displays, reading the UI model, the tab registry and the
 * environment's callbacks afresh on each read instead of caching results. Signals from the model
 * and the registry are funnelled into the single changed signal, which tells QML to read the
 * properties again. User input runs the other way, through ui_.actions(), so mode and height are
 * never stored here. Edits to a jar note take their own route: the book is fetched, altered and
 * handed back through the environment. The only state kept between calls is the contrast flag and
 * the height at which a drag began.
 */
#include "app/calls/call_notes_panel_view_model.h"

#include "app/calls/call_notes_palette.h"
#include "app/calls/call_notes_panel_tabs.h"
#include "app/calls/call_notes_hot_key.h"
#include "app/calls/call_notes_ui_model.h"
#include "app/shell/qml_ownership.h"
#include "kit/calls/call_note_template.h"
#include "kit/foundation/icu_format.h"
#include "kit/foundation/l10n.h"

#include <QVariantMap>

#include <cmath>

namespace orbly {

namespace {

QString callNotesText(const char* key) {
    return L10n::string(QStringLiteral("CallNotes"), QString::fromUtf8(key));
}

// The two id types meet only through their text form. QUuid::fromString yields a null QUuid for
// text it cannot read.
QUuid toQUuid(const Uuid& id) {
    return QUuid::fromString(QString::fromStdString(id.toString()));
}

// The braces are left off because QUuid writes them by default. The result is empty when the
// parser refuses the text, so callers must test it before use.
std::optional<Uuid> fromQUuid(const QUuid& id) {
    return Uuid::parse(id.toString(QUuid::WithoutBraces).toStdString());
}

}  // namespace

CallNotesPanelViewModel::CallNotesPanelViewModel(CallNotesUIModel& ui, CallNotesPanelTabs& tabs,
                                                 Environment environment, QObject* parent)
    : QObject(parent), ui_(ui), tabs_(tabs), env_(std::move(environment)) {
    // Height is not among these signals because no property here depends on it; it is read only
    // when a drag or step needs it.
    for (const auto signal : {&CallNotesUIModel::callChanged, &CallNotesUIModel::noteTitleChanged,
                              &CallNotesUIModel::modeChanged, &CallNotesUIModel::pinnedChanged,
                              &CallNotesUIModel::opacityChanged, &CallNotesUIModel::hidingAtChanged,
                              &CallNotesUIModel::recentChanged}) {
        connect(&ui_, signal, this, &CallNotesPanelViewModel::changed);
    }
    // The registry's visibleTabIDChanged is not needed: which tab is selected is read from the
    // model's mode, not from the registry.
    connect(&tabs_, &CallNotesPanelTabs::tabsChanged, this, &CallNotesPanelViewModel::changed);
    // Both a mode change and a registry change can leave the mode pointing at a tab that isn't
    // there, so both run the check. Qt calls slots in connection order, so changed goes out first;
    // a reader at that moment gets an empty content().
    connect(&ui_, &CallNotesUIModel::modeChanged, this, &CallNotesPanelViewModel::returnFromMissingTab);
    connect(&tabs_, &CallNotesPanelTabs::tabsChanged, this, &CallNotesPanelViewModel::returnFromMissingTab);
}

// The model is held by reference and must outlive this object; QML only borrows it.
QObject* CallNotesPanelViewModel::uiObject() const {
    return cppOwned(&ui_);
}

// Looks the note up anew on each call, so title(), jarNoteText() and jarNoteLabel() follow the
// current book. The result is empty outside notesNote mode, without a book callback, when the
// callback gives no book, or when the id does not convert.
std::optional<Note> CallNotesPanelViewModel::shownJarNote() const {
    const CallNotesMode& mode = ui_.mode();
    if (mode.kind() != CallNotesMode::Kind::notesNote || !env_.notesJar.book) {
        return std::nullopt;
    }
    const auto book = env_.notesJar.book();
    const auto id = fromQUuid(mode.noteID());
    if (!book || !id) {
        return std::nullopt;
    }
    // Returned by value, as the local book is gone once this returns.
    return book->note(*id);
}

// The order is the precedence: an open jar note names the panel even during a call, then comes the
// call, then the note's own title, and the generic text only when none of these exists.
QString CallNotesPanelViewModel::title() const {
    if (const auto note = shownJarNote()) {
        return Note::makeTitle(note->text, 40);
    }
    if (ui_.call()) {
        return ui_.call()->displayTitle();
    }
    if (!ui_.noteTitle().isEmpty()) {
        return ui_.noteTitle();
    }
    return callNotesText("Call notes");
}

QString CallNotesPanelViewModel::subtitle() const {
    const auto& call = ui_.call();
    if (!call) {
        return {};
    }
    // The zone conversion must come before the date and time are split off, otherwise the wall
    // time would be that of the zone startedAt carries.
    const QDateTime start = call->startedAt.toTimeZone(env_.timeZone);
    const QString time = IcuFormat::formatWallTime(start.date(), start.time(), env_.locale, IcuFormat::Style::none,
                                                   IcuFormat::Style::shortStyle);
    // The app is named only when the call also has a calendar event; an app name alone still gives
    // the "On a call since" text.
    if (call->appName && call->calendarEvent) {
        return L10n::format(QStringLiteral("CallNotes"), QStringLiteral("%@ · since %@"), {*call->appName, time});
    }
    return L10n::format(QStringLiteral("CallNotes"), QStringLiteral("On a call since %@"), {time});
}

QColor CallNotesPanelViewModel::dotColor() const {
    if (ui_.call()) {
        return liveGreen();
    }
    QColor grey = CallNotesPalette::secondaryText();
    grey.setAlphaF(0.5f);
    return grey;
}

// A jar note counts as part of Notes, so that button stays selected while one is open.
bool CallNotesPanelViewModel::notesSelected() const {
    const auto kind = ui_.mode().kind();
    return kind == CallNotesMode::Kind::notes || kind == CallNotesMode::Kind::notesNote;
}

bool CallNotesPanelViewModel::prompterSelected() const {
    return ui_.mode().kind() == CallNotesMode::Kind::prompter;
}

// A tab is selected when the whole mode equals the mode for its id, so in any other mode no entry
// is marked.
QVariantList CallNotesPanelViewModel::tabs() const {
    QVariantList list;
    for (const CallNotesPanelTabs::Tab& tab : tabs_.tabs()) {
        list.append(QVariantMap{{QStringLiteral("id"), tab.id},
                                {QStringLiteral("title"), tab.title},
                                {QStringLiteral("symbol"), tab.symbol},
                                {QStringLiteral("selected"), ui_.mode() == CallNotesMode::tab(tab.id)}});
    }
    return list;
}

QString CallNotesPanelViewModel::pinSymbol() const {
    return ui_.pinned() ? QStringLiteral("pin.fill") : QStringLiteral("pin");
}

QString CallNotesPanelViewModel::pinHelp() const {
    return ui_.pinned() ? callNotesText("Unpin (hide when the call ends)") : callNotesText("Pin (keep open after the call)");
}

QString CallNotesPanelViewModel::pinLabel() const {
    return ui_.pinned() ? callNotesText("Unpin") : callNotesText("Pin");
}

QVariantList CallNotesPanelViewModel::templates() const {
    QVariantList list;
    for (const CallNoteTemplate::Kind kind : allCallNoteTemplateKinds) {
        // The free function needs its namespace here, because the member title() would hide it.
        list.append(QVariantMap{{QStringLiteral("kind"), toString(kind)},
                                {QStringLiteral("title"), orbly::title(kind)}});
    }
    return list;
}

// Compares whole percents, so floating-point noise in the stored opacity cannot lose the check
// mark. An opacity of 0.896 rounds to 90 and checks that entry; 0.85 gives 85 and checks none.
QVariantList CallNotesPanelViewModel::opacities() const {
    const long current = std::lround(ui_.opacity() * 100);
    QVariantList list;
    for (const int percent : {100, 90, 80, 70, 60}) {
        list.append(QVariantMap{{QStringLiteral("title"), QString::number(percent) + QLatin1Char('%')},
                                {QStringLiteral("value"), percent / 100.0},
                                {QStringLiteral("checked"), current == percent}});
    }
    return list;
}

QVariantList CallNotesPanelViewModel::recent() const {
    QVariantList list;
    for (const CallNote& note : ui_.recent()) {
        // Tested before the entry is built, so a thirteenth note ends the loop without being
        // formatted.
        if (list.size() == recentLimit) {
            break;
        }
        const QDateTime updated = note.updatedAt.toTimeZone(env_.timeZone);
        const QString when = IcuFormat::formatWallTime(updated.date(), updated.time(), env_.locale,
                                                       IcuFormat::Style::mediumStyle, IcuFormat::Style::shortStyle);
        list.append(QVariantMap{{QStringLiteral("key"), note.key},
                                {QStringLiteral("title"), note.title + QStringLiteral(" — ") + when}});
    }
    return list;
}

QVariantList CallNotesPanelViewModel::jarNotes() const {
    QVariantList list;
    if (!env_.notesJar.book) {
        return list;
    }
    if (const auto book = env_.notesJar.book()) {
        for (const Note& note : book->notes()) {
            // The id goes out as brace-less text, a form QUuid::fromString accepts when
            // showJarNote() gets it back.
            list.append(QVariantMap{{QStringLiteral("id"), toQUuid(note.id).toString(QUuid::WithoutBraces)},
                                    {QStringLiteral("title"), Note::makeTitle(note.text, 40)}});
        }
    }
    return list;
}

QString CallNotesPanelViewModel::callItem() const {
    return ui_.call() ? callNotesText("End call") : callNotesText("I'm on a call");
}

// An empty string means there is nothing to load. For a jar note only the presence of the book
// callback is tested, so an id the book doesn't hold still gives "notesNote", with an empty
// jarNoteText(). The switch has no default, which lets compilers warn when a new kind is not
// handled.
QString CallNotesPanelViewModel::content() const {
    switch (ui_.mode().kind()) {
    case CallNotesMode::Kind::notes:
        return QStringLiteral("notes");
    case CallNotesMode::Kind::prompter:
        return QStringLiteral("prompter");
    case CallNotesMode::Kind::notesNote:
        return env_.notesJar.book ? QStringLiteral("notesNote") : QString();
    case CallNotesMode::Kind::tab:
        return tabContent().isEmpty() ? QString() : QStringLiteral("tab");
    }
    return {};
}

// An empty URL stands for "no such tab" in content() and returnFromMissingTab(). A tab registered
// without a content URL is therefore treated as missing too.
QUrl CallNotesPanelViewModel::tabContent() const {
    if (ui_.mode().kind() != CallNotesMode::Kind::tab) {
        return {};
    }
    for (const CallNotesPanelTabs::Tab& tab : tabs_.tabs()) {
        if (tab.id == ui_.mode().tabID()) {
            return tab.content;
        }
    }
    return {};
}

QString CallNotesPanelViewModel::jarNoteText() const {
    const auto note = shownJarNote();
    return note ? note->text : QString();
}

// Needs both callbacks, since the edit is made on a fetched book and takes effect only when
// setBook receives it. When setText() returns false, nothing is written and no signal goes out.
void CallNotesPanelViewModel::setJarNoteText(const QString& text) {
    if (ui_.mode().kind() != CallNotesMode::Kind::notesNote || !env_.notesJar.book || !env_.notesJar.setBook) {
        return;
    }
    auto book = env_.notesJar.book();
    const auto id = fromQUuid(ui_.mode().noteID());
    if (!book || !id || !book->setText(text, *id)) {
        return;
    }
    env_.notesJar.setBook(std::move(*book));
    // An edit to the book passes through neither the model nor the registry, so this is announced
    // here; the title and the label may follow from the new text.
    Q_EMIT changed();
}

// Uses the same makeTitle() arguments as title(), so the label and the header agree.
QString CallNotesPanelViewModel::jarNoteLabel() const {
    const auto note = shownJarNote();
    return note ? Note::makeTitle(note->text, 40) : callNotesText("Note");
}

bool CallNotesPanelViewModel::showsTimeStamp() const {
    return ui_.mode().kind() == CallNotesMode::Kind::notes;
}

bool CallNotesPanelViewModel::showsBanner() const {
    return ui_.hidingAt().has_value();
}

QString CallNotesPanelViewModel::timeStampKeycap() const {
    return CallNotesHotKey::spec.displayString();
}

QString CallNotesPanelViewModel::timeStampHelp() const {
    return L10n::format(QStringLiteral("CallNotes"), QStringLiteral("Add a time-stamped line (%@)"),
                        {timeStampKeycap()});
}

// The callback is called without a test for emptiness, here and in the other capture texts, so an
// Environment must keep the default or supply a callable one.
QString CallNotesPanelViewModel::footerSymbol() const {
    return env_.captureProtected() ? QStringLiteral("eye.slash") : QStringLiteral("eye");
}

QString CallNotesPanelViewModel::footerText() const {
    return env_.captureProtected() ? callNotesText("Hidden from most screen sharing") : callNotesText("Shows in screen sharing");
}

QString CallNotesPanelViewModel::privacyHeadline() const {
    if (!env_.captureProtected() && !env_.captureNote.isEmpty()) {
        return env_.captureNote;
    }
    return callNotesText("Hidden from screen sharing and recordings in apps that use the system's capture service.");
}

// Empty under the same condition as privacyBullets(), so the lead-in never stands without its
// list.
QString CallNotesPanelViewModel::privacySubhead() const {
    return env_.captureProtected() ? callNotesText("It can still be seen:") : QString();
}

QString CallNotesPanelViewModel::privacyNote() const {
    // The two literals join into one lookup key, so a changed character in either half changes the
    // key.
    return callNotesText("It's a private notepad for your own notes. Call detection only checks which app uses the "
              "microphone; it never records audio.");
}

QStringList CallNotesPanelViewModel::privacyBullets() const {
    if (!env_.captureProtected()) {
        return {};
    }
    return {callNotesText("by a camera or phone pointed at your screen"),
            callNotesText("on mirrored displays, projectors and capture cards"),
            callNotesText("by some capture tools and after system updates (test yours first)"),
            callNotesText("by screen readers, which read it aloud")};
}

// The early return keeps a repeated value from making QML re-read everything. The flag drives the
// border's width, 1 instead of 0.5, as well as its colour and the separator's.
void CallNotesPanelViewModel::setIncreasedContrast(bool value) {
    if (value == increasedContrast_) {
        return;
    }
    increasedContrast_ = value;
    Q_EMIT changed();
}

QColor CallNotesPanelViewModel::borderColor() const {
    return increasedContrast_ ? CallNotesPalette::strongHairline() : CallNotesPalette::hairline();
}

QString CallNotesPanelViewModel::text(const QString& key) const {
    return L10n::string(QStringLiteral("CallNotes"), key);
}

// The translation is the total since the drag began, so it is added to the height remembered at
// the first call. From 300, translations of 10 and then 25 give 310 and 325; adding to the live
// height would give 335.
void CallNotesPanelViewModel::dragChanged(double translation) {
    if (!dragStart_) {
        dragStart_ = ui_.height();
    }
    ui_.actions().setHeight(*dragStart_ + translation, false);
}

void CallNotesPanelViewModel::dragEnded(double translation) {
    // A drag that ends without any dragChanged() has no remembered height and starts from the
    // current one.
    ui_.actions().setHeight(dragStart_.value_or(ui_.height()) + translation, true);
    // Without the reset the next drag would start from this drag's old height.
    dragStart_.reset();
}

// Moves by accessibilityStep and passes the sum on with no bounds applied here; like the end of a
// drag, it sends true as the second argument.
void CallNotesPanelViewModel::increment() {
    ui_.actions().setHeight(ui_.height() + accessibilityStep, true);
}

void CallNotesPanelViewModel::decrement() {
    ui_.actions().setHeight(ui_.height() - accessibilityStep, true);
}

void CallNotesPanelViewModel::selectNotes() {
    ui_.actions().setMode(CallNotesMode::notes());
}

void CallNotesPanelViewModel::selectPrompter() {
    ui_.actions().setMode(CallNotesMode::prompter());
}

void CallNotesPanelViewModel::selectTab(const QString& id) {
    ui_.actions().setMode(CallNotesMode::tab(id));
}

// Text that is no UUID becomes a null QUuid and leaves the mode alone. Whether the book holds the
// note is not checked here.
void CallNotesPanelViewModel::showJarNote(const QString& id) {
    const QUuid uuid = QUuid::fromString(id);
    if (!uuid.isNull()) {
        ui_.actions().setMode(CallNotesMode::notesNote(uuid));
    }
}

// Falls back to the call note when the mode names a tab without content. Should the mode change
// run this again, it stops at once, because the kind is no longer tab.
void CallNotesPanelViewModel::returnFromMissingTab() {
    if (ui_.mode().kind() == CallNotesMode::Kind::tab && tabContent().isEmpty()) {
        ui_.actions().setMode(CallNotesMode::notes());
    }
}

}  // namespace orbly
