/*
 * Keeps the snippet library in memory, mirrors it to a JSON file and delivers a snippet's expanded
 * text to another application. Callers load first, then change the library through setLibrary,
 * then save; load replaces whatever the library held before it. The load leaves behind a guard and
 * a flag that save consults before it writes. A failed save sets a problem text and schedules one
 * retry, which calls save again while that text stands. Work put off to the scheduler holds a weak
 * pointer to alive_ and does nothing once the store is destroyed.
 */
#include "app/extras/extras_snippet_store.h"

#include "app/extras/extras_card.h"
#include "app/extras/extras_pasteboard.h"
#include "kit/extras/extras_defaults.h"
#include "kit/extras/snippet_expander.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/backup_exclusion.h"
#include "kit/foundation/debounced_writer.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/notch_message.h"
#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/paste_method.h"
#include "platform/clipboard/window_paster.h"
#include "platform/clipboard/system_clipboard.h"

namespace orbly {
namespace fs = std::filesystem;

namespace {
const QString kTable = QStringLiteral("Extras");
}  // namespace

ExtrasSnippetStore::ExtrasSnippetStore(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {}

ExtrasSnippetStore::~ExtrasSnippetStore() = default;

// Without an app folder there is no path; an environment whose file is empty in this way keeps the
// snippets in memory only.
std::optional<fs::path> ExtrasSnippetStore::defaultFile() {
    if (const auto folder = appFolder()) {
        return *folder / "snippets.json";
    }
    return std::nullopt;
}

// Reading, setting aside and writing all use this one policy, so they agree on the aside name, the
// mode and the format.
JsonFilePolicy ExtrasSnippetStore::filePolicy() {
    JsonFilePolicy policy;
    // The library's decoder refuses a newer version itself, so such a file is set aside
    // like any other it cannot read.
    policy.versionKey.clear();
    policy.onCorrupt = JsonFilePolicy::OnCorrupt::moveAside;
    policy.asideName = "snippets.unreadable.json";
    // Octal 0600: the owner may read and write, group and others have no access.
    policy.mode = 0600;
    policy.writeOptions = SnippetLibrary::writeOptions();
    return policy;
}

void ExtrasSnippetStore::load() {
    if (loaded_) {
        return;
    }
    // Set before any work, so a listener of libraryChanged that calls load again returns at once
    // instead of reading the file a second time.
    loaded_ = true;
    if (!env_.file) {
        setLibrary(SnippetLibrary(SnippetLibrary::defaultSnippets()));
        return;
    }
    // The decoder turns an empty optional into an error, which is how a document that parses as
    // JSON but holds no valid library gets reported as a failed load.
    auto decoded = loadJsonFileAs<SnippetLibrary>(
        *env_.file, filePolicy(), [](const nlohmann::json& document) -> std::expected<SnippetLibrary, std::string> {
            if (auto library = SnippetLibrary::fromDocument(document)) {
                return std::move(*library);
            }
            return std::unexpected(std::string("not a snippets file"));
        });
    // Keeps the outcome of this read for save, which asks the guard before it writes over the
    // file.
    guard_.record(decoded.load);
    const QString name = QString::fromStdString(env_.file->filename().string());
    // Dereferences movedTo, so it may be called only in the branches that have checked it.
    const auto movedTo = [&decoded] { return QString::fromStdString(decoded.load.movedTo->filename().string()); };
    switch (decoded.load.status) {
    case JsonFileStatus::loaded:
        setLibrary(std::move(*decoded.value));
        return;
    case JsonFileStatus::missing:
    case JsonFileStatus::unreadable:
        // A missing file is the ordinary first start and gives no notice; only an unreadable one
        // is logged and reported.
        if (decoded.load.status == JsonFileStatus::unreadable) {
            qCWarning(lcExtras).noquote() << QStringLiteral("Orbly: failed to load snippets: %1")
                                                 .arg(QString::fromStdString(decoded.load.description()));
            // Set before setLibrary because load emits no noticeChanged: listeners learn of the
            // notice through libraryChanged.
            loadNotice_ =
                decoded.load.movedTo
                    ? L10n::format(kTable, QStringLiteral("%@ could not be read and was set aside as %@."),
                                   {name, movedTo()})
                    : L10n::format(kTable, QStringLiteral("%@ could not be read (%@); it is left as it is."),
                                   {name, QString::fromStdString(decoded.load.fileError->description())});
        }
        // The starter snippets reach the file with the first save.
        setLibrary(SnippetLibrary(SnippetLibrary::defaultSnippets()));
        return;
    case JsonFileStatus::corrupt:
    case JsonFileStatus::newerVersion:
        if (decoded.load.movedTo) {
            loadNotice_ = L10n::format(kTable, QStringLiteral("%@ could not be read and was set aside as %@."),
                                       {name, movedTo()});
        } else {
            // Tells save that the undecoded file is still in place and must be moved aside before
            // anything is written.
            unreadable_ = true;
            loadNotice_ = L10n::format(kTable, QStringLiteral("%@ could not be read or set aside; it is left as it is."),
                                       {name});
        }
        qCWarning(lcExtras).noquote() << QStringLiteral("Orbly: failed to load snippets: %1")
                                             .arg(QString::fromStdString(decoded.load.description()));
        // A file that was there but did not decode gives an empty library, not the starter
        // snippets that a missing one gives.
        setLibrary(SnippetLibrary());
        return;
    }
}

// The load's notice comes first, then the save problem, each on its own line; an empty one leaves
// no blank line.
QString ExtrasSnippetStore::notice() const {
    QStringList parts;
    for (const QString& part : {loadNotice_, saveProblem_}) {
        if (!part.isEmpty()) {
            parts.append(part);
        }
    }
    return parts.join(u'\n');
}

void ExtrasSnippetStore::setSaveProblem(const QString& problem) {
    // Retries that fail with the same text do not signal again. The text doubles as the failing
    // state, since isSaveFailing only asks whether it is empty.
    if (problem != saveProblem_) {
        saveProblem_ = problem;
        emit noticeChanged();
    }
}

void ExtrasSnippetStore::retryLater() {
    // At most one retry waits at a time. A save that fails while one is waiting returns here, so
    // it neither adds a second timer nor lengthens the back-off.
    if (retryPending_ || !env_.scheduler) {
        return;
    }
    retryPending_ = true;
    ++failures_;
    // The scheduler may run the callback after the store is gone; alive_ dies with the store, so
    // the callback checks it before touching any member.
    std::weak_ptr<int> alive = alive_;
    env_.scheduler(WriteRetryPolicy::standard().delay(failures_), [this, alive] {
        if (alive.expired()) {
            return;
        }
        // Lowered before save, so that a retry that fails can schedule the next one. If another
        // save has worked in the meantime, the problem text is empty and nothing is written.
        retryPending_ = false;
        if (isSaveFailing()) {
            save();
        }
    });
}

void ExtrasSnippetStore::setLibrary(SnippetLibrary library) {
    library_ = std::move(library);
    emit libraryChanged();
}

// The steps run in order: set the undecoded file aside, ask the guard, make the folder, write. The
// first that fails reports its error, schedules a retry and ends the attempt, so the file is not
// written unless all the earlier steps passed.
void ExtrasSnippetStore::save() {
    if (!env_.file) {
        return;
    }
    const fs::path& file = *env_.file;
    // The library stays in memory as it is, shown as not saved, and is saved again later.
    const auto fail = [this](const QString& description) {
        qCWarning(lcExtras).noquote() << QStringLiteral("Orbly: couldn't save snippets (%1)").arg(description);
        setSaveProblem(L10n::format(kTable, QStringLiteral("Snippets can't be saved (%@). Your changes are kept and saved as soon as that works."),
                                    {description}));
        retryLater();
    };
    if (unreadable_) {
        // The file that did not decode still stands in the way: it goes aside once it can.
        auto moved = setAside(file, filePolicy());
        if (!moved) {
            fail(QString::fromStdString(moved.error().description()));
            return;
        }
        // Cleared as soon as the move works. Left set, it would make the next save move aside the
        // good file this one writes.
        unreadable_ = false;
        loadNotice_ = L10n::format(kTable, QStringLiteral("%@ could not be read and was set aside as %@."),
                                   {QString::fromStdString(file.filename().string()),
                                    QString::fromStdString(moved->filename().string())});
        emit noticeChanged();
    }
    if (auto allowed = guard_.check(file); !allowed) {
        fail(QString::fromStdString(allowed.error().description()));
        return;
    }
    if (auto made = ensurePrivateDirectory(file.parent_path()); !made) {
        fail(QString::fromStdString(made.error().error.description()));
        return;
    }
    if (auto saved = saveJsonFile(file, filePolicy(), library_.document()); !saved) {
        fail(QString::fromStdString(saved.error().description()));
        return;
    }
    backup_exclusion::exclude(file);
    // The next failure starts again from the shortest wait, and clearing the problem turns a retry
    // still pending into a no-op.
    failures_ = 0;
    setSaveProblem({});
}

// Expands the snippet at once, then either pastes it after a short delay or copies it with a
// message. True means only that the body had content, not that the paste arrived.
bool ExtrasSnippetStore::paste(const Snippet& snippet) {
    if (!snippet.hasContent()) {
        return false;
    }
    SnippetExpander::Context context;
    context.now = env_.now();
    context.locale = env_.locale();
    context.timeZone = env_.timeZone();
    // The clipboard is read only for a body that uses it, and before the paste or copy below can
    // put the snippet's own text there.
    if (SnippetExpander::usesClipboard(snippet.body) && env_.clipboard) {
        context.clipboard = env_.clipboard->string();
    }
    const QString text = SnippetExpander::expand(snippet.body, context);
    if (!env_.pasteboard) {
        return true;
    }
    // Without a settings store pasting counts as on.
    const bool pasteOn = !env_.settings || env_.settings->boolValue(ExtrasDefaults::snippetsPasteKey);
    const bool trusted = env_.keys && env_.keys->canPost();
    // The target is fixed now, before the delay, so the text is meant for the application in front
    // when the snippet was chosen.
    const std::optional<platform::RunningApplication> front = env_.pasteboard->frontmostOtherApp();
    const std::optional<platform::PasteTarget> target = front ? platform::pasteTargetOf(*front, env_.apps) : std::nullopt;
    if (pasteOn && trusted && target && env_.clipboard) {
        // Made on the first paste and kept as a member, because its outcome arrives through a
        // callback. The condition above has already shown that keys and clipboard are not null.
        if (!paster_) {
            paster_ = std::make_unique<platform::WindowPaster>(
                platform::WindowPaster::Services{*env_.keys, *env_.clipboard, env_.scheduler});
        }
        std::weak_ptr<int> alive = alive_;
        env_.scheduler(pasteDelay, [this, alive, target = *target, text] {
            if (alive.expired()) {
                return;
            }
            // The store may be destroyed while the paste is under way, so the outcome callback
            // checks alive again. Outcomes other than these two end without a message.
            paster_->pasteText(target, {text, true, true}, [this, alive, text](platform::WindowPaster::Outcome outcome) {
                // The window went away or would not take the keyboard: the text waits on
                // the clipboard.
                if (!alive.expired() && (outcome == platform::WindowPaster::Outcome::notFocused ||
                                         outcome == platform::WindowPaster::Outcome::unavailable)) {
                    copyWithMessage(text);
                }
            });
        });
        return true;
    }
    copyWithMessage(text);
    return true;
}

// Needs a pasteboard, which paste has checked before either path leads here. The text is written
// first, so it is on the clipboard even when no message can be made or shown.
void ExtrasSnippetStore::copyWithMessage(const QString& text) {
    env_.pasteboard->write(text, false);
    if (env_.showMessage) {
        if (auto message = NotchMessage::make(extrasString("Snippet copied"), extrasString("Press Ctrl+V to paste it"),
                                              u"text.quote", 3.0)) {
            env_.showMessage(*message);
        }
    }
}

}  // namespace orbly
