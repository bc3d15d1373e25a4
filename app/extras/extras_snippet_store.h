#pragma once

#include "kit/extras/snippet_library.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/versioned_json_file.h"

#include <QLocale>
#include <QObject>
#include <QTimeZone>

#include <filesystem>
#include <functional>
#include <optional>

namespace orbly {

class ExtrasPasteboard;
class NotchMessage;
class SettingsStore;
namespace platform {
class InstalledApps;
class KeyPoster;
class SystemClipboard;
class WindowPaster;
}  // namespace platform

// The user's snippets and their file, "snippets.json" in the app's folder: read once,
// written after every change, and a snippet performed by pasting it into the application
// in front (or copying it with a message). A file that does not decode is moved aside as
// "snippets.unreadable.json"; one that cannot be moved, or another file the store cannot
// replace, holds the saves back. A save that fails keeps the library in memory and is tried
// again with back-off until it works; `notice` says what the user should know of all this.
// Main thread only.
class ExtrasSnippetStore final : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // Nothing: the store keeps its snippets in memory only.
        std::optional<std::filesystem::path> file;
        SettingsStore* settings = nullptr;
        ExtrasPasteboard* pasteboard = nullptr;
        platform::SystemClipboard* clipboard = nullptr;
        platform::KeyPoster* keys = nullptr;
        // Tells the paste which programs are terminals; none: by their window class alone.
        platform::InstalledApps* apps = nullptr;
        MainThreadScheduler scheduler;
        std::function<void(const NotchMessage&)> showMessage;
        // The expander's time, locale and zone.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        std::function<QLocale()> locale = [] { return QLocale(); };
        std::function<QTimeZone()> timeZone = [] { return QTimeZone::systemTimeZone(); };
    };

    // The palette lets go of the keyboard before the paste begins.
    static constexpr double pasteDelay = 0.12;

    explicit ExtrasSnippetStore(Environment environment, QObject* parent = nullptr);
    ~ExtrasSnippetStore() override;

    // "snippets.json" in the app's folder.
    static std::optional<std::filesystem::path> defaultFile();
    static JsonFilePolicy filePolicy();

    // Reads the file the first time; later calls do nothing.
    void load();
    // Writes the library; when that fails, tries again later (1 s, doubling up to 60 s)
    // with whatever the library then holds.
    void save();
    const SnippetLibrary& library() const { return library_; }
    // Changes the library (after load, before save) and tells the views.
    void setLibrary(SnippetLibrary library);
    bool isLoaded() const { return loaded_; }
    bool isUnreadable() const { return unreadable_; }
    // What the snippets' settings show: the file set aside or left unread at the load, and
    // a save that has not worked yet. Empty when all is well.
    QString notice() const;
    bool isSaveFailing() const { return !saveProblem_.isEmpty(); }

    // Performs the snippet; false only for a blank body.
    bool paste(const Snippet& snippet);

Q_SIGNALS:
    void libraryChanged();
    void noticeChanged();

private:
    void setSaveProblem(const QString& problem);
    void retryLater();
    // On the clipboard, with the message that says how to paste it.
    void copyWithMessage(const QString& text);

    Environment env_;
    SnippetLibrary library_;
    OverwriteGuard guard_;
    bool loaded_ = false;
    bool unreadable_ = false;
    QString loadNotice_;
    QString saveProblem_;
    // Consecutive failed saves; the next retry waits the back-off of this many.
    std::int64_t failures_ = 0;
    bool retryPending_ = false;
    std::unique_ptr<platform::WindowPaster> paster_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orbly
