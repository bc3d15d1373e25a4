/*
 * Turns launch at login on and off by writing, reading and removing one desktop file. Registering
 * passes the executable's path through two layers of escaping, first as an Exec argument and then
 * as a desktop entry value, and writes the result in one atomic step. The status comes from
 * parsing the file on disk, not from remembered state, so edits made elsewhere count. The fake
 * replaces the file with public fields that a test sets and reads.
 */
#include "platform/login/login_item.h"

#include "kit/foundation/atomic_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>

namespace orbly::platform {

namespace {

constexpr std::size_t kMaxEntryBytes = 64 * 1024;

// String escapes of a desktop entry value.
QString escapedValue(const QString& value) {
    // Works character by character, so a backslash added here is not escaped a second time.
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c; break;
        }
    }
    return out;
}

}  // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(std::filesystem::path file, QString executable, const FileOps& ops)
    : file_(std::move(file)), executable_(std::move(executable)), ops_(ops) {}

std::filesystem::path XdgAutostartLoginItem::defaultPath(const PathEnvironment& env) {
    // The settings folder sits in the user's configuration folder.
    const auto settings = configFolder(env);
    // Without a settings folder the path is relative, and so depends on the process's working
    // directory.
    const std::filesystem::path config = settings ? settings->parent_path() : std::filesystem::path(".config");
    return config / "autostart" / "app.corvana.orbly.desktop";
}

QString XdgAutostartLoginItem::execArgument(const QString& executable) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // One reserved character is enough to quote the whole argument. A percent sign is not among
    // them: it is doubled below, quoted or not.
    bool quote = false;
    for (const QChar c : executable) {
        quote = quote || reserved.contains(c);
    }
    QString argument;
    if (quote) {
        argument += QLatin1Char('"');
        for (const QChar c : executable) {
            // Inside double quotes these four still need a backslash. For /opt/My $App/orbly the
            // result is "/opt/My \$App/orbly", and escapedValue() then doubles the backslash, so
            // the file holds "/opt/My \\$App/orbly".
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
                argument += QLatin1Char('\\');
            }
            argument += c;
        }
        argument += QLatin1Char('"');
    } else {
        argument = executable;
    }
    // A literal percent sign is doubled: single ones are field codes.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return argument;
}

QByteArray XdgAutostartLoginItem::desktopEntry(const QString& executable) {
    const QStringList lines{
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=Orbly"),
        QStringLiteral("Exec=") + escapedValue(execArgument(executable)),
        QStringLiteral("Icon=app.corvana.orbly"),
        QStringLiteral("Terminal=false"),
        QStringLiteral("X-GNOME-Autostart-enabled=true"),
    };
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

LoginItem::Status XdgAutostartLoginItem::status() const {
    const auto bytes = readFile(file_, kMaxEntryBytes, ops_);
    // Any failure to read counts as not registered, not only a missing file.
    if (!bytes) {
        return Status::notRegistered;
    }
    bool inEntry = false;
    for (const QByteArray& raw : QByteArray::fromStdString(*bytes).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Only keys of the main group count: a Hidden=true before the first header or in
            // another group, such as a desktop action, is ignored.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        // Skips blank lines, lines without an equals sign and lines with nothing before it.
        if (!inEntry || eq <= 0) {
            continue;
        }
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        // The first line that switches the entry off decides, and a later one cannot undo it.
        // Spaces around the equals sign do not matter, but case does: "Hidden = true" matches,
        // "Hidden=True" does not.
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false")) {
            return Status::notRegistered;
        }
    }
    return Status::enabled;
}

std::expected<void, FileError> XdgAutostartLoginItem::registerItem() {
    if (auto folder = ensureDirectory(file_.parent_path()); !folder) {
        return folder;
    }
    const QByteArray entry = desktopEntry(executable_);
    removeStaleTemporaries(file_, ops_);
    // The whole entry is replaced, so a Hidden=true added to the old file is gone and status()
    // reports enabled again.
    return writeFileAtomically(file_, std::string_view(entry.constData(), std::size_t(entry.size())), 0600, ops_);
}

std::expected<void, FileError> XdgAutostartLoginItem::unregisterItem() {
    removeStaleTemporaries(file_, ops_);
    return removeFile(file_, ops_);
}

std::expected<void, FileError> FakeLoginItem::registerItem() {
    ++registerCalls;
    // The call is counted even when it fails, and the failure stays set until the test clears it.
    if (failure) {
        return std::unexpected(*failure);
    }
    current = afterRegister;
    return {};
}

std::expected<void, FileError> FakeLoginItem::unregisterItem() {
    ++unregisterCalls;
    if (failure) {
        return std::unexpected(*failure);
    }
    current = Status::notRegistered;
    return {};
}

}  // namespace orbly::platform
