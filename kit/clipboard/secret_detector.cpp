#include "kit/clipboard/secret_detector.h"

#include "kit/clipboard/clipboard_text_util.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"

#include <QHash>

#include <cmath>

namespace orbly {
namespace {

struct KindName {
    ClipboardSecret::Kind kind;
    const char16_t* raw;
    const char* display;
};
constexpr KindName kKindNames[] = {
    {ClipboardSecret::Kind::anthropic, u"anthropic", "Anthropic API key"},
    {ClipboardSecret::Kind::openAI, u"openAI", "OpenAI API key"},
    {ClipboardSecret::Kind::github, u"github", "GitHub token"},
    {ClipboardSecret::Kind::slack, u"slack", "Slack token"},
    {ClipboardSecret::Kind::aws, u"aws", "AWS access key"},
    {ClipboardSecret::Kind::google, u"google", "Google API key"},
    {ClipboardSecret::Kind::stripe, u"stripe", "Stripe key"},
    {ClipboardSecret::Kind::privateKey, u"privateKey", "Private key"},
    {ClipboardSecret::Kind::jwt, u"jwt", "JSON Web Token"},
    {ClipboardSecret::Kind::generic, u"generic", "Token"},
};

}  // namespace

QString toString(ClipboardSecret::Kind kind) {
    for (const KindName& entry : kKindNames) {
        if (entry.kind == kind) {
            return QString::fromUtf16(entry.raw);
        }
    }
    return {};
}

std::optional<ClipboardSecret::Kind> clipboardSecretKindFromString(QStringView rawValue) {
    for (const KindName& entry : kKindNames) {
        if (rawValue == QStringView(entry.raw)) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

QString displayName(ClipboardSecret::Kind kind) {
    for (const KindName& entry : kKindNames) {
        if (entry.kind == kind) {
            return L10n::string(QString::fromUtf8(entry.display));
        }
    }
    return {};
}

namespace SecretDetector {
namespace {

using Kind = ClipboardSecret::Kind;

constexpr qsizetype kMaxTextBytes = 16384;
constexpr qsizetype kMaxAssignmentBytes = 640;
constexpr qsizetype kMinTokenCharacters = 16;
constexpr qsizetype kMaxTokenCharacters = 512;

// Each vendor's published prefixes.
constexpr char16_t kAnthropicPrefix[] = u"sk-ant-";
constexpr char16_t kOpenAIPrefix[] = u"sk-";
constexpr const char16_t* kOpenAIInfixes[] = {u"proj-", u"svcacct-", u"admin-"};
constexpr char16_t kGithubFineGrainedPrefix[] = u"github_pat_";

QRegularExpression wholeMatch(const QString& pattern) {
    QRegularExpression regex(QRegularExpression::anchoredPattern(pattern),
                             QRegularExpression::UseUnicodePropertiesOption);
    regex.optimize();
    return regex;
}

const QRegularExpression& assignmentPattern() {
    // The value is lazy so that a closing quotation mark and a semicolon stay outside it.
    static const QRegularExpression regex = wholeMatch(QStringLiteral(
        R"((?:export\s+)?([A-Za-z_][A-Za-z0-9_.\-]*)\s*([=:])\s*(?:Bearer\s+)?["']?([^\s"']+?)["']?;?)"));
    return regex;
}

struct Assignment {
    QString name;
    QString separator;
    QString value;
};

std::optional<Assignment> matchAssignment(const QString& text) {
    if (clipboard_text::utf8Length(text) > kMaxAssignmentBytes) {
        return std::nullopt;
    }
    const QRegularExpressionMatch match = assignmentPattern().match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return Assignment{match.captured(1), match.captured(2), match.captured(3)};
}

std::optional<Kind> ruleKind(const QString& candidate) {
    for (const Rule& rule : rules()) {
        if (rule.regex.match(candidate).hasMatch()) {
            return rule.kind;
        }
    }
    return std::nullopt;
}

bool hasTokenLength(const QString& candidate) {
    const qsizetype characters = text::graphemeCount(candidate);
    return characters >= kMinTokenCharacters && characters <= kMaxTokenCharacters;
}

// The kind of a token of acceptable length: a vendor rule, else the generic test.
std::optional<Kind> tokenKind(const QString& candidate) {
    if (!hasTokenLength(candidate)) {
        return std::nullopt;
    }
    if (const std::optional<Kind> kind = ruleKind(candidate)) {
        return kind;
    }
    if (looksLikeToken(candidate)) {
        return Kind::generic;
    }
    return std::nullopt;
}

// A PEM begin or end marker of a private key, such as "-----BEGIN RSA PRIVATE KEY-----".
const QRegularExpression& pemMarkerPattern() {
    static const QRegularExpression regex = [] {
        QRegularExpression compiled(QStringLiteral("-----(?:BEGIN|END) [A-Z0-9 ]*PRIVATE KEY-----"));
        compiled.optimize();
        return compiled;
    }();
    return regex;
}

std::optional<ClipboardSecret> privateKey(const QString& text) {
    if (!text.contains(u"-----BEGIN") || !text.contains(u"PRIVATE KEY-----")) {
        return std::nullopt;
    }
    for (const QStringView line : clipboard_text::lines(text)) {
        if (!line.isEmpty() && line.contains(u"PRIVATE KEY")) {
            // A key copied as one line (escaped in JSON, or with its breaks turned into
            // spaces) holds its material beside the marker: show the marker alone.
            const QRegularExpressionMatch marker = pemMarkerPattern().match(line);
            return ClipboardSecret{Kind::privateKey, marker.hasMatch() ? marker.captured() : line.toString(), false};
        }
    }
    return ClipboardSecret{Kind::privateKey, QStringLiteral("-----BEGIN PRIVATE KEY-----"), false};
}

QVector<char32_t> codePoints(QStringView text) {
    QVector<char32_t> points;
    points.reserve(text.size());
    clipboard_text::forEachCodePoint(text, [&](char32_t cp) { points.append(cp); });
    return points;
}

bool isAsciiUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool isAsciiLower(char32_t c) { return c >= U'a' && c <= U'z'; }
bool isAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

int characterClass(char32_t c) {
    if (isAsciiUpper(c)) {
        return 0;
    }
    if (isAsciiLower(c)) {
        return 1;
    }
    if (isAsciiDigit(c)) {
        return 2;
    }
    return 3;
}

double entropyOf(const QVector<char32_t>& points) {
    if (points.isEmpty()) {
        return 0;
    }
    QHash<char32_t, int> counts;
    for (const char32_t cp : points) {
        ++counts[cp];
    }
    const double length = static_cast<double>(points.size());
    double sum = 0;
    for (const int count : std::as_const(counts)) {
        const double p = count / length;
        sum -= p * std::log2(p);
    }
    return sum;
}

double transitionRatioOf(const QVector<char32_t>& points) {
    if (points.size() < 2) {
        return 0;
    }
    qsizetype changes = 0;
    for (qsizetype i = 1; i < points.size(); ++i) {
        if (characterClass(points[i]) != characterClass(points[i - 1])) {
            ++changes;
        }
    }
    return static_cast<double>(changes) / static_cast<double>(points.size() - 1);
}

}  // namespace

const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = {
        {Kind::anthropic, wholeMatch(QStringLiteral(R"(sk-ant-[A-Za-z0-9_\-]{20,})"))},
        {Kind::openAI, wholeMatch(QStringLiteral(R"(sk-(?:proj-|svcacct-|admin-)?[A-Za-z0-9_\-]{20,})"))},
        {Kind::github, wholeMatch(QStringLiteral(R"(gh[pousr]_[A-Za-z0-9]{30,})"))},
        {Kind::github, wholeMatch(QStringLiteral(R"(github_pat_[A-Za-z0-9_]{22,})"))},
        {Kind::slack, wholeMatch(QStringLiteral(R"(xox[abeprs]-[A-Za-z0-9\-]{10,})"))},
        {Kind::aws, wholeMatch(QStringLiteral(R"((?:AKIA|ASIA)[0-9A-Z]{16})"))},
        {Kind::google, wholeMatch(QStringLiteral(R"(AIza[A-Za-z0-9_\-]{35})"))},
        {Kind::stripe, wholeMatch(QStringLiteral(R"((?:sk|rk)_(?:live|test)_[A-Za-z0-9]{16,})"))},
        {Kind::jwt, wholeMatch(QStringLiteral(R"(eyJ[A-Za-z0-9_\-]{5,}\.eyJ[A-Za-z0-9_\-]{5,}\.[A-Za-z0-9_\-]{10,})"))},
    };
    return table;
}

std::optional<ClipboardSecret> detect(QStringView input) {
    if (clipboard_text::utf8Length(input) > kMaxTextBytes) {
        return std::nullopt;
    }
    const QString trimmed = text::trimmed(input);
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    if (std::optional<ClipboardSecret> key = privateKey(trimmed)) {
        return key;
    }
    if (!clipboard_text::containsWhitespace(trimmed)) {
        if (const std::optional<Assignment> assignment = matchAssignment(trimmed)) {
            if (const std::optional<Kind> kind = tokenKind(assignment->value)) {
                return ClipboardSecret{*kind,
                                       assignment->name + assignment->separator + mask(assignment->value, *kind),
                                       false};
            }
        }
        if (const std::optional<Kind> kind = tokenKind(trimmed)) {
            return ClipboardSecret{*kind, mask(trimmed, *kind), false};
        }
        return std::nullopt;
    }
    // Multi-line text is a secret only as a private key block.
    if (clipboard_text::containsNewline(trimmed)) {
        return std::nullopt;
    }
    if (const std::optional<Assignment> assignment = matchAssignment(trimmed)) {
        if (const std::optional<Kind> kind = tokenKind(assignment->value)) {
            const QString separator = assignment->separator == u":" ? QStringLiteral(": ") : QStringLiteral("=");
            return ClipboardSecret{*kind, assignment->name + separator + mask(assignment->value, *kind), false};
        }
    }
    return std::nullopt;
}

QString mask(QStringView token, ClipboardSecret::Kind kind) {
    QString head;
    switch (kind) {
    case Kind::anthropic:
        head = QString::fromUtf16(kAnthropicPrefix);
        break;
    case Kind::openAI:
        head = QString::fromUtf16(kOpenAIPrefix);
        for (const char16_t* infix : kOpenAIInfixes) {
            const QString candidate = head + QString::fromUtf16(infix);
            if (token.startsWith(candidate)) {
                head = candidate;
                break;
            }
        }
        break;
    case Kind::github:
        head = token.startsWith(QStringView(kGithubFineGrainedPrefix)) ? QString::fromUtf16(kGithubFineGrainedPrefix)
                                                                       : text::graphemePrefix(token, 4);
        break;
    case Kind::slack:
        head = text::graphemePrefix(token, 5);
        break;
    case Kind::stripe:
        head = text::graphemePrefix(token, 8);
        break;
    case Kind::jwt:
        head = text::graphemePrefix(token, 3);
        break;
    case Kind::aws:
    case Kind::google:
    case Kind::privateKey:
    case Kind::generic:
        head = text::graphemePrefix(token, 4);
        break;
    }
    const QString ellipsis = QStringLiteral("\u2026");
    if (text::graphemeCount(token) >= text::graphemeCount(head) + 8) {
        return head + ellipsis + text::graphemeSuffix(token, 4);
    }
    return head + ellipsis;
}

bool looksLikeToken(QStringView candidate) {
    const QVector<char32_t> points = codePoints(candidate);
    if (points.size() < 32 || points.size() > 512) {
        return false;
    }
    bool upper = false;
    bool lower = false;
    bool digit = false;
    bool outsideHex = false;
    for (const char32_t c : points) {
        const bool isSymbol = c == U'+' || c == U'-' || c == U'/' || c == U'=' || c == U'_';
        if (isAsciiUpper(c)) {
            upper = true;
            outsideHex = outsideHex || c > U'F';
        } else if (isAsciiLower(c)) {
            lower = true;
            outsideHex = outsideHex || c > U'f';
        } else if (isAsciiDigit(c)) {
            digit = true;
        } else if (isSymbol) {
            outsideHex = true;
        } else {
            return false;
        }
    }
    return upper && lower && digit && outsideHex && entropyOf(points) >= 4.0 &&
           transitionRatioOf(points) >= 0.35;
}

double entropy(QStringView candidate) {
    return entropyOf(codePoints(candidate));
}

double transitionRatio(QStringView candidate) {
    return transitionRatioOf(codePoints(candidate));
}

}  // namespace SecretDetector
}  // namespace orbly
