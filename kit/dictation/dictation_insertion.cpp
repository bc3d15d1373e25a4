/*
 * Picks how dictated text enters the focused app, fits its spacing to the insertion point, and
 * cuts it into pieces for typing. The route comes from an ordered chain of tests in which the
 * first hit wins, so the order of the tests is part of the behaviour. Spacing and splitting work
 * on whole user-visible characters and do not depend on the route. The only state is the constant
 * lists, each built on the first call and then shared by reference.
 */
#include "kit/dictation/dictation_insertion.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

namespace orbly {

namespace DictationInsertionPolicy {

const QStringList& secureRoles() {
    static const QStringList roles{QStringLiteral("AXSecureTextField")};
    return roles;
}

// Holds the same name as the role list, so an element that reports the secure field only as its
// subrole is refused too.
const QStringList& secureSubroles() {
    static const QStringList roles{QStringLiteral("AXSecureTextField")};
    return roles;
}

const QStringList& textRoles() {
    static const QStringList roles{QStringLiteral("AXTextArea"), QStringLiteral("AXTextField"),
                                   QStringLiteral("AXComboBox"), QStringLiteral("AXSearchField")};
    return roles;
}

const QStringList& remoteApps() {
    static const QStringList apps{
        QStringLiteral("com.microsoft.rdc.macos"),       QStringLiteral("com.vmware.fusion"),
        QStringLiteral("com.parallels.desktop.console"), QStringLiteral("com.utmapp.utm"),
        QStringLiteral("com.realvnc.vncviewer"),         QStringLiteral("com.apple.screensharing"),
        QStringLiteral("com.citrix.receiver.icaviewer.mac"),
    };
    return apps;
}

const QStringList& pasteApps() {
    static const QStringList apps{
        QStringLiteral("com.apple.terminal"),
        QStringLiteral("com.googlecode.iterm2"),
        QStringLiteral("com.mitchellh.ghostty"),
        QStringLiteral("dev.warp.warp-stable"),
        QStringLiteral("net.kovidgoyal.kitty"),
        QStringLiteral("io.alacritty"),
        QStringLiteral("com.github.wez.wezterm"),
        QStringLiteral("com.microsoft.vscode"),
        QStringLiteral("com.microsoft.vscodeinsiders"),
        QStringLiteral("com.todesktop.230313mzl4w4u92"),
        QStringLiteral("dev.zed.zed"),
        QStringLiteral("com.tinyspeck.slackmacgap"),
        QStringLiteral("com.hnc.discord"),
        QStringLiteral("com.microsoft.teams2"),
        QStringLiteral("notion.id"),
        QStringLiteral("md.obsidian"),
        QStringLiteral("org.whispersystems.signal-desktop"),
        QStringLiteral("com.openai.chat"),
        QStringLiteral("com.anthropic.claudefordesktop"),
        QStringLiteral("com.electron.wispr-flow"),
        QStringLiteral("com.exafunction.windsurf"),
    };
    return apps;
}

DictationInsertionRoute route(bool secureInput, const std::optional<QString>& role,
                              const std::optional<QString>& subrole, bool accessibilityTrusted,
                              const std::optional<QString>& bundleID, bool isBrowser, AppCategory category,
                              qsizetype length) {
    // The three secure tests come before the trust test: a password field without accessibility
    // trust yields refuseSecure, not needsAccessibility.
    if (secureInput) {
        return DictationInsertionRoute::refuseSecure;
    }
    if (role && secureRoles().contains(*role)) {
        return DictationInsertionRoute::refuseSecure;
    }
    if (subrole && secureSubroles().contains(*subrole)) {
        return DictationInsertionRoute::refuseSecure;
    }
    if (!accessibilityTrusted) {
        return DictationInsertionRoute::needsAccessibility;
    }
    // The lookups below are case-sensitive and this side is lowered, so an app entry containing a
    // capital would never match. A missing identifier becomes an empty string, which is in neither
    // list.
    const QString app = bundleID ? text::lowercased(*bundleID) : QString();
    if (remoteApps().contains(app)) {
        // The limit is inclusive: 2000 characters are typed, 2001 are pasted.
        return length <= typingLimit ? DictationInsertionRoute::type : DictationInsertionRoute::paste;
    }
    // Tested before the role, so an AXTextField inside a browser is pasted instead of going
    // through accessibility.
    if (isBrowser) {
        return DictationInsertionRoute::paste;
    }
    if (pasteApps().contains(app) || category == AppCategory::code) {
        return DictationInsertionRoute::paste;
    }
    if (role && textRoles().contains(*role)) {
        return DictationInsertionRoute::accessibilityThenPaste;
    }
    return DictationInsertionRoute::paste;
}

}  // namespace DictationInsertionPolicy

namespace {

// Judged by a character's first code point, as the platform's character tests do.
char32_t firstCodePoint(QStringView character) {
    qsizetype index = 0;
    return character.isEmpty() ? 0 : text::nextCodePoint(character, index);
}

bool isSpaceOrLineBreak(QStringView character) {
    const char32_t c = firstCodePoint(character);
    return text::isWhitespace(c) || text::isNewline(c);
}

}  // namespace

namespace DictationSpacing {

std::optional<QString> apply(const QString& text, const std::optional<QString>& previous) {
    qsizetype start = 0;
    while (start < text.size() && text[start] == u' ') {
        ++start;
    }
    // Covers empty text as well, since start and size are then both 0. A lone line break is not
    // dropped, as only U+0020 was skipped.
    if (start == text.size()) {
        return std::nullopt;
    }
    QString result = text.mid(start);
    // With an unknown or empty previous character no space is put in front. After "a", "hello"
    // becomes " hello ", while ", and" becomes ", and " because the comma must stay attached to
    // the word before it.
    if (previous && !previous->isEmpty() && !isSpaceOrLineBreak(*previous)) {
        static const QStringList closers = text::graphemes(QString::fromUtf8(",.;:!?)]}…、。，．！？"));
        const QString first = text::graphemePrefix(result, 1);
        if (!closers.contains(first)) {
            result.prepend(u' ');
        }
    }
    // The result holds at least one character here, so there is a last one to test; "Hi" followed
    // by a line break gets no extra space.
    if (!isSpaceOrLineBreak(text::graphemeSuffix(result, 1))) {
        result.append(u' ');
    }
    return result;
}

}  // namespace DictationSpacing

namespace DictationTypingChunks {

std::vector<Chunk> split(const QString& text, qsizetype maxUnits, qsizetype limit) {
    std::vector<Chunk> chunks;
    QString buffer;
    // The empty check keeps consecutive line breaks from producing empty text chunks between them.
    const auto flush = [&] {
        if (!buffer.isEmpty()) {
            chunks.push_back(Chunk::textOf(buffer));
            buffer.clear();
        }
    };
    // The limit is applied before splitting, so line breaks count towards it. With limit 5 and
    // maxUnits 2, "ab", a line break and "cde" give "ab", newline, "cd".
    for (const QString& character : text::graphemes(text::graphemePrefix(text, limit))) {
        if (text::isNewline(firstCodePoint(character))) {
            flush();
            chunks.push_back(Chunk::newline());
            continue;
        }
        // Flushing before the append keeps a run within maxUnits. A character that is too long by
        // itself lands in an empty buffer, and the next one pushes it out alone.
        if (buffer.size() + character.size() > maxUnits) {
            flush();
        }
        buffer += character;
    }
    // The last run has no line break or overflow behind it to push it out.
    flush();
    return chunks;
}

}  // namespace DictationTypingChunks

namespace DictationClipboardRestore {

const QStringList& markerTypes() {
    static const QStringList types{QStringLiteral("org.nspasteboard.TransientType"),
                                   QStringLiteral("org.nspasteboard.ConcealedType")};
    return types;
}

// Leaves out the concealed type, so restoring does not add a confidential mark to the user's own
// content.
const QStringList& restoreMarkerTypes() {
    static const QStringList types{QStringLiteral("org.nspasteboard.TransientType")};
    return types;
}

}  // namespace DictationClipboardRestore

}  // namespace orbly
