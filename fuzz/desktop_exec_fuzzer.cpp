// Fuzzes the reading of desktop entries: the input as an entry file (its [Desktop Entry]
// group, each Exec line run through the launch-line reader and each Name key through the
// language match) and as one Exec value on its own. Besides the sanitizers it checks that
// a launch line gives a program name, and that the arguments it gives, quoted back as the
// entry format says, read back to the same arguments.

#include "fuzz/fuzz_support.h"
#include "platform/observers/desktop_entry.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

using orbly::fuzz::require;
using orbly::platform::DesktopExecContext;

constexpr const char* kTarget = "desktop exec fuzzer";

// An argument list as an Exec value: each argument quoted, with the characters quoting
// escapes, "%" doubled, and every backslash escaped again for the string rules.
QString execLine(const QStringList& arguments) {
    QString line;
    for (const QString& argument : arguments) {
        QString quoted = QStringLiteral("\"");
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
                quoted += u'\\';
            } else if (c == u'%') {
                quoted += u'%';
            }
            quoted += c;
        }
        quoted += u'"';
        if (!line.isEmpty()) {
            line += u' ';
        }
        line += quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    }
    return line;
}

void checkExec(const QString& exec) {
    static const DesktopExecContext context{QStringLiteral("Text Editor"), QStringLiteral("accessories-text-editor"),
                                            QStringLiteral("/usr/share/applications/org.example.Editor.desktop")};
    const auto arguments = orbly::platform::desktopExecArguments(exec, context);
    if (!arguments) {
        require(!arguments.error().description().isEmpty(), kTarget, "an error without a text");
        return;
    }
    require(!arguments->isEmpty() && !arguments->front().isEmpty(), kTarget, "a launch line without a program");
    const auto again = orbly::platform::desktopExecArguments(execLine(*arguments), context);
    require(again.has_value() && *again == *arguments, kTarget, "quoted arguments read back differently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkExec(QString::fromUtf8(bytes));

    // The reader takes a path: the input as a file in memory.
    const int fd = ::memfd_create("desktop-entry", MFD_CLOEXEC);
    require(fd >= 0, kTarget, "no memory file");
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<std::size_t>(bytes.size() - written));
        require(n > 0, kTarget, "the memory file takes no bytes");
        written += n;
    }
    const bool read = orbly::platform::readDesktopGroup(
        QStringLiteral("/proc/self/fd/%1").arg(fd), QLatin1String("[Desktop Entry]"), 200,
        [](const QString& key, const QString& value) {
            if (key == u"Exec") {
                checkExec(value);
            }
            const int match = orbly::platform::localisedKeyMatch(key, QLatin1String("Name"), QStringLiteral("de_DE"));
            require(match >= -1 && match <= 2, kTarget, "a language match out of range");
            orbly::platform::desktopStringValue(value);
            return true;
        });
    ::close(fd);
    require(read, kTarget, "the memory file does not open");
    return 0;
}
