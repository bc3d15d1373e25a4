/*
 * Reads desktop entries and starts the program they name without a shell. launchDesktopEntry
 * collects the keys it needs through readDesktopGroup, ranks the localised names with
 * localisedKeyMatch and passes the raw Exec value to desktopExecArguments. That one works in a
 * fixed order: string escapes, then quoting and splitting, then field codes. Failures travel back
 * as a DesktopLaunchError, and no process is started unless each earlier step succeeded.
 */
#include "platform/observers/desktop_entry.h"

#include <QFile>
#include <QProcess>

namespace orbly::platform {

namespace {

DesktopLaunchError badCommand(const QString& detail) {
    return DesktopLaunchError{DesktopLaunchError::Kind::badCommand, detail};
}

// Splits an unescaped Exec value into its arguments, undoing the quotes.
std::expected<QStringList, DesktopLaunchError> splitArguments(const QString& command) {
    // A small state machine over the characters. Quotes may open in the middle of an argument and
    // do not end it: a"b c"d gives the one argument ab cd. inArgument is kept apart from current
    // so that a pair of empty quotes still yields an empty argument, while a run of spaces yields
    // none.
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < command.size() &&
                       QStringView(u"\"`$\\").contains(command[i + 1])) {
                // Inside quotes a backslash is dropped only before a quote, a backtick, a dollar
                // sign or another backslash; before anything else it stays as text. Outside quotes
                // it is an ordinary character.
                current.append(command[++i]);
            } else {
                current.append(c);
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArgument) {
                arguments.append(current);
                current.clear();
                inArgument = false;
            }
            continue;
        }
        inArgument = true;
        if (c == QLatin1Char('"')) {
            quoted = true;
        } else {
            current.append(c);
        }
    }
    if (quoted) {
        return std::unexpected(badCommand(QStringLiteral("a quote is not closed")));
    }
    if (inArgument) {
        arguments.append(current);
    }
    return arguments;
}

// Decides two things for desktopExecArguments: which codes vanish for want of files, and which
// unknown codes make the command malformed.
bool standsForFiles(QChar code) {
    return QStringView(u"fFuUdDnNvm").contains(code);
}

}  // namespace

bool readDesktopGroup(const QString& path, QLatin1String group, int maxLines,
                      const std::function<bool(const QString&, const QString&)>& visit) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    bool inGroup = false;
    // The limit counts lines of the whole file, other groups and blank lines included, so a group
    // that starts late has fewer lines left for it.
    for (int lines = 0; !file.atEnd() && lines < maxLines; ++lines) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // The header is compared with its brackets, so the caller passes them too. Any other
            // header ends the group.
            inGroup = line == group;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without an equals sign and lines whose key is empty.
        if (!inGroup || eq <= 0) {
            continue;
        }
        if (!visit(line.left(eq).trimmed(), line.mid(eq + 1).trimmed())) {
            break;
        }
    }
    // True means that the file was opened; it does not tell whether the group was found or the
    // visitor stopped early.
    return true;
}

QString desktopStringValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash that ends the value has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's': out.append(QLatin1Char(' ')); break;
        case 'n': out.append(QLatin1Char('\n')); break;
        case 't': out.append(QLatin1Char('\t')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        default: out.append(next); break;
        }
    }
    return out;
}

// For the language de_DE, Name[de_DE] gives 2, Name[de] gives 1, Name gives 0 and Name[fr] gives
// -1. Callers can therefore keep the highest rank seen and treat -1 as no match.
int localisedKeyMatch(const QString& key, QLatin1String plainKey, const QString& language) {
    if (key == plainKey) {
        return 0;
    }
    // The extra 3 is the two brackets and at least one character between them, so Name[] is
    // refused.
    if (!key.startsWith(plainKey) || key.size() < plainKey.size() + 3 || key[plainKey.size()] != QLatin1Char('[') ||
        !key.endsWith(QLatin1Char(']'))) {
        return -1;
    }
    // For Name[de] this takes 8 - 4 - 2 = 2 characters from position 5, which is de. A modifier
    // after @ is then cut off, so sr@latin counts as sr.
    QString locale = key.mid(plainKey.size() + 1, key.size() - plainKey.size() - 2);
    if (const qsizetype at = locale.indexOf(QLatin1Char('@')); at >= 0) {
        locale.truncate(at);
    }
    const QString lang = language.section(QLatin1Char('_'), 0, 0);
    // The underscore is required so that a language given without a country, such as de, ranks 1
    // and not 2.
    if (locale == language && locale.contains(QLatin1Char('_'))) {
        return 2;
    }
    return locale == lang ? 1 : -1;
}

QString DesktopLaunchError::description() const {
    switch (kind) {
    case Kind::unreadable:
        return QStringLiteral("The application's entry cannot be read: ") + detail;
    case Kind::noCommand:
        return QStringLiteral("The application's entry names no program: ") + detail;
    case Kind::badCommand:
        return QStringLiteral("The application's command is malformed: ") + detail;
    case Kind::startFailed:
        return QStringLiteral("The application could not be started: ") + detail;
    }
    return detail;
}

std::expected<QStringList, DesktopLaunchError> desktopExecArguments(const QString& exec,
                                                                    const DesktopExecContext& context) {
    // The string escapes come first; "\\\\" in the file is one backslash for the quoting.
    // Escapes the string rules do not know (\" \$ \`) are kept for the quoting to undo.
    QString command;
    command.reserve(exec.size());
    // Both characters of an escape are consumed together. Two backslashes followed by n thus
    // become one backslash and an n, not a line break. A \s turns into a space before the
    // splitting, so outside quotes it separates arguments.
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == QLatin1Char('\\') && i + 1 < exec.size() &&
            QStringView(u"sntr\\").contains(exec[i + 1])) {
            command.append(desktopStringValue(exec.mid(i, 2)));
            ++i;
        } else {
            command.append(exec[i]);
        }
    }
    const auto split = splitArguments(command);
    if (!split) {
        return std::unexpected(split.error());
    }
    // Field codes are expanded after the splitting, so a name or path with spaces stays within one
    // argument.
    QStringList arguments;
    for (const QString& argument : *split) {
        if (argument.size() == 2 && argument[0] == QLatin1Char('%') && standsForFiles(argument[1])) {
            continue;
        }
        // Standing alone, %i becomes two arguments or none. Inside a longer argument the loop
        // below inserts just the icon, without the option.
        if (argument == QLatin1String("%i")) {
            if (!context.icon.isEmpty()) {
                arguments << QStringLiteral("--icon") << context.icon;
            }
            continue;
        }
        QString expanded;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument[i] != QLatin1Char('%')) {
                expanded.append(argument[i]);
                continue;
            }
            // Checked for each argument, so a % followed by a space is refused in the middle of
            // the command too.
            if (i + 1 == argument.size()) {
                return std::unexpected(badCommand(QStringLiteral("a lone % ends the command")));
            }
            const QChar code = argument[++i];
            if (code == QLatin1Char('%')) {
                expanded.append(code);
            } else if (code == QLatin1Char('c')) {
                expanded.append(context.name);
            } else if (code == QLatin1Char('k')) {
                expanded.append(context.location);
            } else if (code == QLatin1Char('i')) {
                // A file code within a longer argument adds nothing: --open=%f becomes --open= and
                // is still passed on.
                expanded.append(context.icon);
            } else if (!standsForFiles(code)) {
                return std::unexpected(badCommand(QStringLiteral("unknown field code %") + code));
            }
        }
        arguments.append(expanded);
    }
    // The first argument is the program, so an empty one is refused as well, for example when the
    // command starts with %c and the name is empty. Callers may rely on front() being a non-empty
    // string.
    if (arguments.isEmpty() || arguments.front().isEmpty()) {
        return std::unexpected(DesktopLaunchError{DesktopLaunchError::Kind::noCommand, QStringLiteral("Exec is empty")});
    }
    return arguments;
}

std::expected<void, DesktopLaunchError> launchDesktopEntry(const QString& path, const QString& language) {
    QString exec;
    QString folder;
    QString type;
    DesktopExecContext context;
    context.location = path;
    // Below the rank of the plain key, so that a plain Name is accepted when no better one has
    // been seen.
    int nameRank = -1;
    const bool read = readDesktopGroup(path, QLatin1String("[Desktop Entry]"), 2000, [&](const QString& key, const QString& value) {
        if (key == QLatin1String("Exec")) {
            // Kept as written, because desktopExecArguments undoes the escapes itself; undoing
            // them here too would strip one level of backslashes too many.
            exec = value;
        } else if (key == QLatin1String("Path")) {
            folder = desktopStringValue(value);
        } else if (key == QLatin1String("Icon")) {
            context.icon = desktopStringValue(value);
        } else if (key == QLatin1String("Type")) {
            type = value;
        } else if (const int rank = localisedKeyMatch(key, QLatin1String("Name"), language); rank > nameRank) {
            nameRank = rank;
            context.name = desktopStringValue(value);
        }
        return true;
    });
    if (!read) {
        return std::unexpected(DesktopLaunchError{DesktopLaunchError::Kind::unreadable, path});
    }
    // An entry without a Type is let through; a link or a folder is refused.
    if (!type.isEmpty() && type != QLatin1String("Application")) {
        return std::unexpected(DesktopLaunchError{DesktopLaunchError::Kind::unreadable,
                                                  path + QStringLiteral(" is of the type ") + type});
    }
    if (exec.isEmpty()) {
        return std::unexpected(DesktopLaunchError{DesktopLaunchError::Kind::noCommand, path});
    }
    const auto arguments = desktopExecArguments(exec, context);
    if (!arguments) {
        return std::unexpected(arguments.error());
    }
    QProcess process;
    process.setProgram(arguments->front());
    process.setArguments(arguments->mid(1));
    if (!folder.isEmpty()) {
        process.setWorkingDirectory(folder);
    }
    if (!process.startDetached()) {
        return std::unexpected(DesktopLaunchError{DesktopLaunchError::Kind::startFailed,
                                                  arguments->front() + QStringLiteral(": ") + process.errorString()});
    }
    return {};
}

}  // namespace orbly::platform
