/*
 * Classifies one copied text by trying rules in a fixed order and returning the first hit. JSON is
 * tested on the untrimmed input under the largest size limit; whatever is left must be short, is
 * trimmed, and goes to the colour, e-mail, phone, path and command rules. A text of several lines
 * skips straight to the command rule. A rule returns nothing to let the next one try, so moving a
 * rule changes the result for texts that fit two of them.
 */
#include "kit/clipboard/clipboard_detector.h"

#include "kit/clipboard/clipboard_json.h"
#include "kit/clipboard/clipboard_text_util.h"
#include "kit/foundation/qstring_text.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace orbly {
namespace {

constexpr qsizetype kMaxJsonBytes = 1048576;
constexpr qsizetype kMaxTextBytes = 2048;
constexpr qsizetype kMaxShortBytes = 64;
constexpr qsizetype kMaxEmailBytes = 254;
constexpr qsizetype kMaxPathBytes = 1024;
constexpr qsizetype kMaxCommandBytes = 500;
constexpr qsizetype kMaxCommandLines = 50;

// Anchors the pattern at both ends, so a rule matches the entire text and not a number or address
// inside a sentence.
QRegularExpression wholeMatch(const char* pattern) {
    QRegularExpression regex(QRegularExpression::anchoredPattern(QString::fromUtf8(pattern)));
    regex.optimize();
    return regex;
}

const QRegularExpression& emailPattern() {
    static const QRegularExpression regex = wholeMatch(
        R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9](?:[A-Za-z0-9\-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9\-]*[A-Za-z0-9])?)*\.[A-Za-z]{2,})");
    return regex;
}

// An optional plus, then 7 to 24 characters: a digit or opening parenthesis first, 5 to 22 digits
// or separators, a digit last. How many of them are digits is left to phoneRule.
const QRegularExpression& phoneShape() {
    static const QRegularExpression regex = wholeMatch(R"(\+?[0-9(][0-9()\-. ]{5,22}[0-9])");
    return regex;
}

const QRegularExpression& notAPhone() {
    static const QRegularExpression regex = wholeMatch(
        R"((?:\d{4}[-./]\d{1,2}[-./]\d{1,2}|\d{1,2}[-./]\d{1,2}[-./]\d{2,4}|\d{1,3}(?:\.\d{1,3}){3}|\d+\.\d+))");
    return regex;
}

// The link detector's view of a whole-text address: a dot-atom local part (no dot at
// either end, no two dots in a row) and host labels of at most 63 characters.
bool isMailAddress(QStringView text) {
    const qsizetype at = text.lastIndexOf(u'@');
    if (at <= 0) {
        return false;
    }
    const QStringView local = text.first(at);
    if (local.startsWith(u'.') || local.endsWith(u'.') || local.contains(u"..")) {
        return false;
    }
    for (const QStringView label : text.sliced(at + 1).split(u'.')) {
        if (label.isEmpty() || label.size() > 63) {
            return false;
        }
    }
    return true;
}

// The phone detector's view of a whole-text number: at most one pair of parentheses,
// opened before it closes and holding 1 to 5 digits, and no two separators in a row.
bool isPhoneNumber(QStringView text) {
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.indexOf(u')');
    if (open >= 0 || close >= 0) {
        // One parenthesis without the other, a closing one first, or a second pair all fail here,
        // which also keeps the length passed to sliced below from going negative.
        if (open < 0 || close < open || text.count(u'(') != 1 || text.count(u')') != 1) {
            return false;
        }
        const QStringView inside = text.sliced(open + 1, close - open - 1);
        if (inside.isEmpty() || inside.size() > 5) {
            return false;
        }
        for (const QChar c : inside) {
            if (c < u'0' || c > u'9') {
                return false;
            }
        }
    }
    // Parentheses are not separators here, so the ") " in "(415) 555-0100" is accepted while
    // "415--5550100" is not.
    const auto isSeparator = [](QChar c) { return c == u' ' || c == u'-' || c == u'.'; };
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (isSeparator(text[i]) && isSeparator(text[i - 1])) {
            return false;
        }
    }
    return true;
}

std::optional<ClipboardSmart> emailRule(const QString& text) {
    if (clipboard_text::utf8Length(text) > kMaxEmailBytes || !text.contains(u'@') ||
        !emailPattern().match(text).hasMatch() || !isMailAddress(text)) {
        return std::nullopt;
    }
    return ClipboardSmart{ClipboardSmart::Email{text}};
}

std::optional<ClipboardSmart> phoneRule(const QString& text) {
    if (!phoneShape().match(text).hasMatch() || notAPhone().match(text).hasMatch()) {
        return std::nullopt;
    }
    qsizetype digits = 0;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            ++digits;
        }
    }
    // Punctuation may fill the shape, so the digits are counted on their own: "(1) 2-3-4" has the
    // right length but only 4 digits.
    if (digits < 7 || digits > 15) {
        return std::nullopt;
    }
    const bool separated = text.contains(u' ') || text.contains(u'-') || text.contains(u'(') ||
                           text.contains(u'.');
    // A bare run of 7 to 9 digits could be any number, so it needs a plus or a separator:
    // "5550100" is refused, "555-0100" is accepted.
    if (!(digits >= 10 || text.startsWith(u'+') || separated)) {
        return std::nullopt;
    }
    if (text.contains(u'(') && !text.contains(u')')) {
        return std::nullopt;
    }
    if (!isPhoneNumber(text)) {
        return std::nullopt;
    }
    return ClipboardSmart{ClipboardSmart::Phone{text}};
}

bool isSpaceOrTab(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView trimmedSpacesAndTabs(QStringView text) {
    while (!text.isEmpty() && isSpaceOrTab(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && isSpaceOrTab(text.back())) {
        text.chop(1);
    }
    return text;
}

// Lines that start with "$ " are taken as prompts, and then only they count: "$ git status", "On
// branch main", "$ ls" gives "git status" and "ls" joined by a newline, flagged true. Without a
// prompt, a single line is accepted whole, flagged false, when its first word is a known command
// name.
std::optional<ClipboardSmart> commandRule(const QString& text, bool singleLine) {
    const QList<QStringView> lines = clipboard_text::lines(text);
    if (lines.size() > kMaxCommandLines) {
        return std::nullopt;
    }
    bool anyPrompt = false;
    QStringList commands;
    for (QStringView line : lines) {
        while (!line.isEmpty() && isSpaceOrTab(line.front())) {
            line = line.sliced(1);
        }
        if (!line.startsWith(u"$ ")) {
            continue;
        }
        anyPrompt = true;
        const QStringView rest = trimmedSpacesAndTabs(line.sliced(2));
        if (!rest.isEmpty()) {
            commands.append(rest.toString());
        }
    }
    if (anyPrompt) {
        if (commands.isEmpty()) {
            return std::nullopt;
        }
        return ClipboardSmart{ClipboardSmart::Command{commands.join(u'\n'), true}};
    }
    // A closing full stop or a comma with a space suggests prose, as in "cat, dog and bird", which
    // would otherwise pass because "cat" is a command name.
    if (!singleLine || clipboard_text::utf8Length(text) > kMaxCommandBytes || text.endsWith(u'.') ||
        text.contains(u", ")) {
        return std::nullopt;
    }
    QStringView word = text;
    while (!word.isEmpty() && word.front() == u' ') {
        word = word.sliced(1);
    }
    const qsizetype space = word.indexOf(u' ');
    if (space >= 0) {
        word = word.first(space);
    }
    if (!ClipboardDetector::isCommandName(word)) {
        return std::nullopt;
    }
    return ClipboardSmart{ClipboardSmart::Command{text, false}};
}

}  // namespace

bool ClipboardDetector::isCommandName(QStringView word) {
    static const QSet<QString> names = {
        QStringLiteral("git"),        QStringLiteral("gh"),        QStringLiteral("brew"),
        QStringLiteral("npm"),        QStringLiteral("npx"),       QStringLiteral("yarn"),
        QStringLiteral("pnpm"),       QStringLiteral("bun"),       QStringLiteral("deno"),
        QStringLiteral("node"),       QStringLiteral("pip"),       QStringLiteral("pip3"),
        QStringLiteral("python"),     QStringLiteral("python3"),   QStringLiteral("ruby"),
        QStringLiteral("gem"),        QStringLiteral("bundle"),    QStringLiteral("swift"),
        QStringLiteral("swiftc"),     QStringLiteral("xcodebuild"), QStringLiteral("xcrun"),
        QStringLiteral("xcode-select"), QStringLiteral("pod"),     QStringLiteral("docker"),
        QStringLiteral("kubectl"),    QStringLiteral("helm"),      QStringLiteral("terraform"),
        QStringLiteral("cargo"),      QStringLiteral("rustup"),    QStringLiteral("curl"),
        QStringLiteral("wget"),       QStringLiteral("ssh"),       QStringLiteral("scp"),
        QStringLiteral("rsync"),      QStringLiteral("sudo"),      QStringLiteral("chmod"),
        QStringLiteral("chown"),      QStringLiteral("defaults"),  QStringLiteral("launchctl"),
        QStringLiteral("tar"),        QStringLiteral("unzip"),     QStringLiteral("cd"),
        QStringLiteral("ls"),         QStringLiteral("mkdir"),     QStringLiteral("rm"),
        QStringLiteral("mv"),         QStringLiteral("cp"),        QStringLiteral("grep"),
        QStringLiteral("sed"),        QStringLiteral("awk"),       QStringLiteral("cat"),
        QStringLiteral("echo"),       QStringLiteral("export"),    QStringLiteral("killall"),
        QStringLiteral("pkill"),      QStringLiteral("ps"),        QStringLiteral("tail"),
        QStringLiteral("head"),       QStringLiteral("diskutil"),  QStringLiteral("codesign"),
        QStringLiteral("spctl"),      QStringLiteral("plutil"),    QStringLiteral("mdfind"),
        QStringLiteral("osascript"),  QStringLiteral("ffmpeg"),    QStringLiteral("jq"),
        QStringLiteral("zsh"),        QStringLiteral("bash"),
    };
    return names.contains(word.toString());
}

std::optional<ClipboardSmart> ClipboardDetector::detect(QStringView input) const {
    const qsizetype bytes = clipboard_text::utf8Length(input);
    if (input.isEmpty() || bytes > kMaxJsonBytes) {
        return std::nullopt;
    }
    // JSON comes first because it alone may exceed kMaxTextBytes, up to kMaxJsonBytes.
    if (ClipboardJSON::looksLikeContainer(input) && ClipboardJSON::isValid(input)) {
        return ClipboardSmart{ClipboardSmart::Json{}};
    }
    // The untrimmed size counts, so a short word padded with 3,000 spaces yields nothing.
    if (bytes > kMaxTextBytes) {
        return std::nullopt;
    }
    const QString text = text::trimmed(input);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    if (clipboard_text::containsNewline(text)) {
        return commandRule(text, false);
    }
    if (clipboard_text::utf8Length(text) <= kMaxShortBytes) {
        if (const std::optional<ClipboardColor> color = ClipboardColor::parse(text)) {
            return ClipboardSmart{ClipboardSmart::Color{*color}};
        }
        if (std::optional<ClipboardSmart> email = emailRule(text)) {
            return email;
        }
        if (std::optional<ClipboardSmart> phone = phoneRule(text)) {
            return phone;
        }
    }
    if (std::optional<ClipboardSmart> path = pathRule(text)) {
        return path;
    }
    return commandRule(text, true);
}

// Turns the spellings a path may be copied in (quoted, file URL, home-relative, with escaped
// spaces) into one clean absolute path, then asks fileExists about it. Nothing is returned for a
// path that does not exist.
std::optional<ClipboardSmart> ClipboardDetector::pathRule(const QString& input) const {
    if (clipboard_text::utf8Length(input) > kMaxPathBytes) {
        return std::nullopt;
    }
    QString text = input;
    // Removes one matching pair of quotes. The length test matters for a lone quote, which is its
    // own front and back and would give a slice of length -1.
    if (text.size() > 1 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front()) {
        text = text.sliced(1, text.size() - 2);
    }
    if (text.startsWith(u"file://")) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().compare(u"file", Qt::CaseInsensitive) != 0) {
            return std::nullopt;
        }
        text = url.path(QUrl::FullyDecoded);
    }
    if (text == u"~") {
        text = homeDirectory;
    } else if (text.startsWith(u"~/")) {
        // Keeps the slash: with the home directory "/home/me", "~/docs" becomes "/home/me/docs". A
        // form such as "~name/docs" is left as it is and fails the absolute-path test below.
        text = homeDirectory + text.sliced(1);
    }
    if (!text.startsWith(u'/') || text.size() < 2) {
        return std::nullopt;
    }
    text.replace(QStringLiteral("\\ "), QStringLiteral(" "));
    // cleanPath works on the string alone, so "/tmp/a/../b" becomes "/tmp/b" without a look at the
    // disk.
    const QString standardised = QDir::cleanPath(text);
    // Calling an empty std::function throws, so a detector without fileExists recognises no paths.
    if (!fileExists || !fileExists(standardised)) {
        return std::nullopt;
    }
    return ClipboardSmart{ClipboardSmart::Path{standardised}};
}

}  // namespace orbly
