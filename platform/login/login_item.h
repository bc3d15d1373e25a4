#pragma once

#include "kit/foundation/app_paths.h"
#include "kit/foundation/file_ops.h"

#include <QString>

#include <expected>
#include <filesystem>
#include <optional>

namespace orbly::platform {

// Whether the app starts with the user's session, and the switch for it. Main thread.
class LoginItem {
public:
    // Linux knows no approval step between the two.
    enum class Status { notRegistered, enabled };

    virtual ~LoginItem() = default;
    // Read afresh on every call: the user may change it outside the app.
    virtual Status status() const = 0;
    // On failure the error names the call that failed and the system's text.
    virtual std::expected<void, FileError> registerItem() = 0;
    virtual std::expected<void, FileError> unregisterItem() = 0;
};

// Launch at login as an XDG autostart entry: the desktop file
// "$XDG_CONFIG_HOME/autostart/app.corvana.orbly.desktop" that runs the app's executable
// by its absolute path. Enabled while the file exists and neither hides itself
// (Hidden=true) nor is switched off (X-GNOME-Autostart-enabled=false).
class XdgAutostartLoginItem final : public LoginItem {
public:
    XdgAutostartLoginItem(std::filesystem::path file, QString executable, const FileOps& ops = FileOps::system());

    // "$XDG_CONFIG_HOME/autostart/app.corvana.orbly.desktop", ~/.config likewise when the
    // variable is unset, empty or relative (the settings folder's rules).
    static std::filesystem::path defaultPath(const PathEnvironment& env = PathEnvironment::system());
    // The entry written for an executable.
    static QByteArray desktopEntry(const QString& executable);
    // The executable as one Exec argument, quoted and escaped as desktop entries need.
    static QString execArgument(const QString& executable);

    Status status() const override;
    // Writes the entry atomically, creating the folder (0700) when needed. Both remove
    // what an earlier write cut short left beside the entry.
    std::expected<void, FileError> registerItem() override;
    // Removes the entry; one already gone is fine.
    std::expected<void, FileError> unregisterItem() override;

    const std::filesystem::path& path() const { return file_; }

private:
    std::filesystem::path file_;
    QString executable_;
    const FileOps& ops_;
};

// For tests: the status and the failures set by hand; registering and unregistering
// change the status and count the calls.
class FakeLoginItem final : public LoginItem {
public:
    Status status() const override { return current; }
    std::expected<void, FileError> registerItem() override;
    std::expected<void, FileError> unregisterItem() override;

    Status current = Status::notRegistered;
    // What registering leaves (enabled unless set).
    Status afterRegister = Status::enabled;
    std::optional<FileError> failure;
    int registerCalls = 0;
    int unregisterCalls = 0;
};

}  // namespace orbly::platform
