#include "app/extras/extras_snippet_store.h"

#include "app/extras/extras_card.h"
#include "app/extras/extras_pasteboard.h"
#include "app/shell/clipboard_paster.h"
#include "kit/extras/extras_defaults.h"
#include "kit/extras/snippet_expander.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/backup_exclusion.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/notch_message.h"
#include "platform/clipboard/key_poster.h"
#include "platform/clipboard/system_clipboard.h"

namespace orbly {
namespace fs = std::filesystem;

ExtrasSnippetStore::ExtrasSnippetStore(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {}

ExtrasSnippetStore::~ExtrasSnippetStore() = default;

std::optional<fs::path> ExtrasSnippetStore::defaultFile() {
    if (const auto folder = appFolder()) {
        return *folder / "snippets.json";
    }
    return std::nullopt;
}

JsonFilePolicy ExtrasSnippetStore::filePolicy() {
    JsonFilePolicy policy;
    // The library's decoder refuses a newer version itself, so such a file is set aside
    // like any other it cannot read.
    policy.versionKey.clear();
    policy.onCorrupt = JsonFilePolicy::OnCorrupt::moveAside;
    policy.asideName = "snippets.unreadable.json";
    policy.mode = 0600;
    policy.writeOptions = SnippetLibrary::writeOptions();
    return policy;
}

void ExtrasSnippetStore::load() {
    if (loaded_) {
        return;
    }
    loaded_ = true;
    if (!env_.file) {
        setLibrary(SnippetLibrary(SnippetLibrary::defaultSnippets()));
        return;
    }
    auto decoded = loadJsonFileAs<SnippetLibrary>(
        *env_.file, filePolicy(), [](const nlohmann::json& document) -> std::expected<SnippetLibrary, std::string> {
            if (auto library = SnippetLibrary::fromDocument(document)) {
                return std::move(*library);
            }
            return std::unexpected(std::string("not a snippets file"));
        });
    guard_.record(decoded.load);
    switch (decoded.load.status) {
    case JsonFileStatus::loaded:
        setLibrary(std::move(*decoded.value));
        return;
    case JsonFileStatus::missing:
    case JsonFileStatus::unreadable:
        // The starter snippets reach the file with the first save.
        setLibrary(SnippetLibrary(SnippetLibrary::defaultSnippets()));
        return;
    case JsonFileStatus::corrupt:
    case JsonFileStatus::newerVersion:
        if (!decoded.load.movedTo) {
            unreadable_ = true;
        }
        qCWarning(lcExtras).noquote() << QStringLiteral("Orbly: failed to load snippets: %1")
                                             .arg(QString::fromStdString(decoded.load.description()));
        setLibrary(SnippetLibrary());
        return;
    }
}

void ExtrasSnippetStore::setLibrary(SnippetLibrary library) {
    library_ = std::move(library);
    emit libraryChanged();
}

void ExtrasSnippetStore::save() {
    if (unreadable_ || !env_.file) {
        return;
    }
    const fs::path& file = *env_.file;
    const auto fail = [](const QString& description) {
        qCWarning(lcExtras).noquote() << QStringLiteral("Orbly: couldn't save snippets (%1)").arg(description);
    };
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
}

bool ExtrasSnippetStore::paste(const Snippet& snippet) {
    if (!snippet.hasContent()) {
        return false;
    }
    SnippetExpander::Context context;
    context.now = env_.now();
    context.locale = env_.locale();
    context.timeZone = env_.timeZone();
    if (SnippetExpander::usesClipboard(snippet.body) && env_.clipboard) {
        context.clipboard = env_.clipboard->string();
    }
    const QString text = SnippetExpander::expand(snippet.body, context);
    if (!env_.pasteboard) {
        return true;
    }
    const bool pasteOn = !env_.settings || env_.settings->boolValue(ExtrasDefaults::snippetsPasteKey);
    const bool trusted = env_.keys && env_.keys->canPost();
    if (pasteOn && trusted && env_.pasteboard->frontmostOtherApp()) {
        std::optional<ExtrasPasteboard::Snapshot> snapshot = env_.pasteboard->snapshot();
        const std::int64_t written = env_.pasteboard->write(text, true);
        std::weak_ptr<int> alive = alive_;
        platform::KeyPoster* keys = env_.keys;
        env_.scheduler(pasteDelay, [alive, keys] {
            if (!alive.expired()) {
                ClipboardPaster::postCommandV(*keys);
            }
        });
        env_.scheduler(restoreDelay, [this, alive, written, snapshot = std::move(snapshot)] {
            // Anything written since, by the user or a second paste, stays.
            if (alive.expired() || !snapshot || !env_.clipboard || env_.clipboard->changeCount() != written) {
                return;
            }
            env_.pasteboard->restore(*snapshot);
        });
        return true;
    }
    env_.pasteboard->write(text, false);
    if (env_.showMessage) {
        if (auto message = NotchMessage::make(extrasString("Snippet copied"), extrasString("Press Ctrl+V to paste it"),
                                              u"text.quote", 3.0)) {
            env_.showMessage(*message);
        }
    }
    return true;
}

}  // namespace orbly
