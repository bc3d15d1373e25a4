/*
 * Turns the tagged lines of an open-files listing into a list of processes and picks one name to
 * show for them. The parser carries the pid of the latest process line forward to the command line
 * that follows it. From "p12", "cmds", "p40", "cvim" it yields 12 with mds and 40 with vim;
 * without application names, describe then passes over mds and answers vim.
 */
#include "kit/activities/open_file_owners.h"

#include <array>
#include <limits>

namespace orbly::OpenFileOwners {

namespace {

// Compared whole and case-sensitively, so each variant of a name needs its own entry.
constexpr std::array<const char16_t*, 9> kIgnoredCommands{u"mds",      u"mds_stores", u"mdworker",
                                                          u"mdworker_shared", u"fseventsd", u"revisiond",
                                                          u"backupd",  u"lsd",        u"QuickLookUIService"};

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// An optional sign and ASCII digits, within the int32 range.
std::optional<std::int32_t> int32Of(QStringView text) {
    qsizetype index = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        index = 1;
    }
    // Empty text and a lone sign are not numbers.
    if (index == text.size()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (; index < text.size(); ++index) {
        const char16_t c = text[index].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c - u'0');
        // Stops before the 64-bit value can overflow. The limit is one above the int32 maximum
        // because the sign is applied later: 2147483648 must survive here for -2147483648 to be
        // accepted, and the range test below refuses it without the minus.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) {
            return std::nullopt;
        }
    }
    if (negative) {
        value = -value;
    }
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

bool isIgnoredCommand(QStringView command) {
    for (const char16_t* ignored : kIgnoredCommands) {
        if (command == QStringView(ignored)) {
            return true;
        }
    }
    return false;
}

QList<Owner> parse(QStringView output) {
    QList<Owner> owners;
    std::optional<std::int32_t> current;
    qsizetype start = 0;
    const auto handle = [&](QStringView line) {
        if (line.isEmpty()) {
            return;
        }
        const QChar tag = line.front();
        const QStringView value = line.sliced(1);
        if (tag == u'p') {
            // An unreadable pid clears the current one, so the command lines after it are dropped
            // instead of being credited to the previous process.
            current = int32Of(value);
        } else if (tag == u'c') {
            if (!current || value.isEmpty()) {
                return;
            }
            // The first command recorded for a pid stays; repeats of the process are skipped.
            for (const Owner& owner : owners) {
                if (owner.pid == *current) {
                    return;
                }
            }
            owners.append({*current, value.toString()});
        }
    };
    for (qsizetype i = 0; i < output.size(); ++i) {
        // A CR LF pair produces an empty line between its two characters, which the handler
        // ignores.
        if (isLineBreak(output[i].unicode())) {
            handle(output.sliced(start, i - start));
            start = i + 1;
        }
    }
    // The last line may lack a line break; after a final break this slice is empty.
    handle(output.sliced(start));
    return owners;
}

std::optional<QString> describe(const QList<Owner>& owners,
                                const std::function<std::optional<QString>(std::int32_t)>& appName) {
    // An empty function object would throw when called. Names are tried for all owners first,
    // ignored services included, so an application name wins over any command.
    if (appName) {
        for (const Owner& owner : owners) {
            if (auto name = appName(owner.pid)) {
                return name;
            }
        }
    }
    if (owners.isEmpty()) {
        return std::nullopt;
    }
    for (const Owner& owner : owners) {
        if (!isIgnoredCommand(owner.command)) {
            return owner.command;
        }
    }
    // Reached when every owner is an ignored service; naming one still tells more than nothing.
    return owners.front().command;
}

}  // namespace orbly::OpenFileOwners
