#include "kit/agents/codex_config_editor.h"

#include <algorithm>

namespace orbly {

namespace {

bool isBlankByte(char c) { return c == ' ' || c == '\t'; }

QByteArrayView afterBlanks(QByteArrayView line) {
    qsizetype i = 0;
    while (i < line.size() && isBlankByte(line[i])) {
        ++i;
    }
    return line.sliced(i);
}

bool isOwn(QByteArrayView line) { return line.contains(ClaudeSettingsEditor::helperName().toUtf8()); }

// Every piece between line feeds, empty ones included, so joining gives the text back.
QByteArrayList splitLines(QByteArrayView text) { return text.toByteArray().split('\n'); }

bool isBareKeyByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// What the line scan learnt of one line.
struct LineInfo {
    bool topLevel = false;         // above the first table header
    bool startsStatement = false;  // not inside a value that an earlier line opened
};

// The lines of a config.toml as far as the editor must know them: where values that span
// lines (multi-line strings and arrays) run, where the first table header really is, and
// the first line whose form the editor cannot read right. A form it cannot read right is
// one where editing lines could give a file no TOML reader loads: a `notify` key written
// quoted or dotted, a table named `notify`, an own notify spanning lines, a quoted key with
// escapes, an unterminated string or bracket, a byte-order mark.
class LineScan {
public:
    explicit LineScan(QByteArrayView text) {
        const QByteArrayList lines = splitLines(text);
        infos_.reserve(lines.size());
        if (text.startsWith("\xEF\xBB\xBF")) {
            refuse(0);
        }
        qsizetype openedAt = -1;  // the line whose statement is still open
        for (qsizetype index = 0; index < lines.size(); ++index) {
            const QByteArrayView line = withoutCarriageReturn(lines[index]);
            LineInfo info;
            info.topLevel = topLevel_;
            info.startsStatement = betweenStatements();
            if (info.startsStatement) {
                statementStart(line, index, info);
                if (!betweenStatements()) {
                    openedAt = index;
                }
            } else {
                scanValue(line, 0, index);
            }
            infos_.append(info);
        }
        if (!betweenStatements()) {
            refuse(openedAt);
        }
    }

    const QList<LineInfo>& infos() const { return infos_; }
    // 0-based index of the first line outside the rules.
    std::optional<qsizetype> refusedLine() const { return refused_; }

private:
    enum class Mode { normal, multiLineBasic, multiLineLiteral };

    // No string or bracket of a value is open.
    bool betweenStatements() const { return mode_ == Mode::normal && depth_ == 0; }

    static QByteArrayView withoutCarriageReturn(QByteArrayView line) {
        return line.endsWith('\r') ? line.chopped(1) : line;
    }

    void refuse(qsizetype index) {
        if (!refused_ || index < *refused_) {
            refused_ = std::max<qsizetype>(index, 0);
        }
    }

    // A dotted key: bare, "basic" or 'literal' parts; nothing when it is not one. The first
    // part is given back decoded, with whether it was bare and alone.
    struct Key {
        QByteArray first;
        bool plain = true;  // one bare part
        qsizetype end = 0;
    };
    static std::optional<Key> readKey(QByteArrayView line, qsizetype at) {
        Key key;
        for (qsizetype part = 0;; ++part) {
            while (at < line.size() && isBlankByte(line[at])) {
                ++at;
            }
            if (at >= line.size()) {
                return std::nullopt;
            }
            QByteArray text;
            const char c = line[at];
            if (c == '"' || c == '\'') {
                const qsizetype close = line.indexOf(c, at + 1);
                if (close < 0) {
                    return std::nullopt;
                }
                text = line.sliced(at + 1, close - at - 1).toByteArray();
                // An escape could spell any key; such a key is not read.
                if (c == '"' && text.contains('\\')) {
                    return std::nullopt;
                }
                key.plain = false;
                at = close + 1;
            } else {
                const qsizetype start = at;
                while (at < line.size() && isBareKeyByte(line[at])) {
                    ++at;
                }
                if (at == start) {
                    return std::nullopt;
                }
                text = line.sliced(start, at - start).toByteArray();
            }
            if (part == 0) {
                key.first = text;
            } else {
                key.plain = false;
            }
            while (at < line.size() && isBlankByte(line[at])) {
                ++at;
            }
            if (at < line.size() && line[at] == '.') {
                ++at;
                continue;
            }
            key.end = at;
            return key;
        }
    }

    void statementStart(QByteArrayView line, qsizetype index, LineInfo& info) {
        const QByteArrayView rest = afterBlanks(line);
        const qsizetype at = line.size() - rest.size();
        if (rest.isEmpty() || rest.startsWith('#')) {
            return;
        }
        if (rest.startsWith('[')) {
            header(line, at, index);
            info.topLevel = false;
            return;
        }
        const auto key = readKey(line, at);
        if (!key || key->end >= line.size() || line[key->end] != '=') {
            refuse(index);
            return;
        }
        const bool notify = key->first == "notify";
        if (notify && topLevel_ && !key->plain) {
            refuse(index);  // the setting under another spelling: the line rules miss it
        }
        scanValue(line, key->end + 1, index);
        // The app's own notify spanning lines: dropping its first line would break the file.
        if (notify && topLevel_ && key->plain && isOwn(line) && !betweenStatements()) {
            refuse(index);
        }
    }

    void header(QByteArrayView line, qsizetype at, qsizetype index) {
        topLevel_ = false;
        const bool arrayOfTables = line.sliced(at).startsWith("[[");
        const auto key = readKey(line, at + (arrayOfTables ? 2 : 1));
        const QByteArrayView close = arrayOfTables ? QByteArrayView("]]") : QByteArrayView("]");
        if (!key || !line.sliced(key->end).startsWith(close)) {
            refuse(index);
            return;
        }
        // A table named notify and a top-level notify key cannot both be.
        if (key->first == "notify") {
            refuse(index);
        }
        const QByteArrayView after = afterBlanks(line.sliced(key->end + close.size()));
        if (!after.isEmpty() && !after.startsWith('#')) {
            refuse(index);
        }
    }

    // Follows strings, comments and brackets from `at` to the end of the line.
    void scanValue(QByteArrayView line, qsizetype at, qsizetype index) {
        while (at < line.size()) {
            if (mode_ == Mode::multiLineBasic || mode_ == Mode::multiLineLiteral) {
                const char quote = mode_ == Mode::multiLineBasic ? '"' : '\'';
                const char delimiter[] = {quote, quote, quote, '\0'};
                if (mode_ == Mode::multiLineBasic && line[at] == '\\') {
                    at += 2;  // an escape, or a line-ending backslash
                    continue;
                }
                if (line.sliced(at).startsWith(delimiter)) {
                    at += 3;
                    // Up to two quotes of the content may stand right before the delimiter.
                    for (int extra = 0; extra < 2 && at < line.size() && line[at] == quote; ++extra) {
                        ++at;
                    }
                    mode_ = Mode::normal;
                    continue;
                }
                ++at;
                continue;
            }
            const char c = line[at];
            if (c == '#') {
                return;
            }
            if (c == '"' || c == '\'') {
                const char delimiter[] = {c, c, c, '\0'};
                if (line.sliced(at).startsWith(delimiter)) {
                    mode_ = c == '"' ? Mode::multiLineBasic : Mode::multiLineLiteral;
                    at += 3;
                    continue;
                }
                qsizetype close = at + 1;
                while (close < line.size() && line[close] != c) {
                    close += (c == '"' && line[close] == '\\') ? 2 : 1;
                }
                if (close >= line.size()) {
                    refuse(index);  // a string that does not end on its line
                    return;
                }
                at = close + 1;
                continue;
            }
            if (c == '[' || c == '{') {
                ++depth_;
            } else if (c == ']' || c == '}') {
                if (--depth_ < 0) {
                    refuse(index);
                    depth_ = 0;
                }
            }
            ++at;
        }
    }

    QList<LineInfo> infos_;
    std::optional<qsizetype> refused_;
    Mode mode_ = Mode::normal;
    int depth_ = 0;
    bool topLevel_ = true;
};

bool isTopLevelNotify(const LineInfo& info, QByteArrayView line) {
    return info.topLevel && info.startsStatement && CodexConfigEditor::isNotifyLine(line);
}

}  // namespace

QString CodexConfigEditor::quoted(const QString& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('"'));
    for (const char32_t scalar : text.toUcs4()) {
        switch (scalar) {
        case U'\t':
            out.append(QStringLiteral("\\t"));
            break;
        case U'\n':
            out.append(QStringLiteral("\\n"));
            break;
        case U'"':
            out.append(QStringLiteral("\\\""));
            break;
        case U'\\':
            out.append(QStringLiteral("\\\\"));
            break;
        default:
            if (scalar < 0x20 || scalar == 0x7F) {
                out.append(QStringLiteral("\\u00"));
                out.append(QLatin1Char(kHex[scalar >> 4]));
                out.append(QLatin1Char(kHex[scalar & 0xF]));
            } else {
                const char32_t one[] = {scalar};
                out.append(QString::fromUcs4(one, 1));
            }
        }
    }
    out.append(QLatin1Char('"'));
    return out;
}

QString CodexConfigEditor::notifyLine(const QString& hookPath) {
    return QStringLiteral("notify = [") + quoted(hookPath) + QStringLiteral(", \"codex\"]  # Added by Orbly");
}

QByteArrayList CodexConfigEditor::topLevelLines(QByteArrayView text) {
    QByteArrayList lines = splitLines(text);
    const LineScan scan(text);
    const auto end = std::find_if(scan.infos().begin(), scan.infos().end(),
                                  [](const LineInfo& info) { return !info.topLevel; });
    lines.erase(lines.begin() + (end - scan.infos().begin()), lines.end());
    return lines;
}

bool CodexConfigEditor::isNotifyLine(QByteArrayView line) {
    QByteArrayView rest = afterBlanks(line);
    if (!rest.startsWith("notify")) {
        return false;
    }
    rest = afterBlanks(rest.sliced(6));
    return rest.startsWith('=');
}

std::optional<qsizetype> CodexConfigEditor::unreadableLine(QByteArrayView text) {
    if (const auto line = LineScan(text).refusedLine()) {
        return *line + 1;
    }
    return std::nullopt;
}

CodexConfigEditor::Status CodexConfigEditor::status(const std::optional<QByteArray>& text,
                                                    const QString& hookPath) {
    if (!text) {
        return Status::notInstalled;
    }
    const QByteArrayList lines = splitLines(*text);
    const LineScan scan(*text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isTopLevelNotify(scan.infos()[i], lines[i]) && isOwn(lines[i])) {
            return lines[i] == notifyLine(hookPath).toUtf8() ? Status::installed : Status::outdated;
        }
    }
    return Status::notInstalled;
}

bool CodexConfigEditor::hasForeignNotify(const std::optional<QByteArray>& text) {
    if (!text) {
        return false;
    }
    const QByteArrayList lines = splitLines(*text);
    const LineScan scan(*text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isTopLevelNotify(scan.infos()[i], lines[i]) && !isOwn(lines[i])) {
            return true;
        }
    }
    return false;
}

std::optional<QByteArray> CodexConfigEditor::removeOwnLines(QByteArrayView text, bool createdFile) {
    const QByteArrayList lines = splitLines(text);
    const LineScan scan(text);
    QByteArrayList kept;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isTopLevelNotify(scan.infos()[i], lines[i]) && isOwn(lines[i])) {
            continue;
        }
        kept.append(lines[i]);
    }
    QByteArray result = kept.join('\n');
    if (createdFile && result.isEmpty()) {
        return std::nullopt;
    }
    return result;
}

std::expected<HookEdit, AgentHookEditError> CodexConfigEditor::install(const std::optional<QByteArray>& text,
                                                                       const QString& hookPath) {
    if (text) {
        if (const auto line = unreadableLine(*text)) {
            return std::unexpected(AgentHookEditError::codexUnreadableLine(*line));
        }
    }
    if (hasForeignNotify(text)) {
        return std::unexpected(AgentHookEditError::codexNotifyInUse());
    }
    const QByteArray rest = removeOwnLines(text.value_or(QByteArray()), false).value_or(QByteArray());
    QByteArray newText = notifyLine(hookPath).toUtf8() + '\n' + rest;
    return HookEdit{std::move(newText), HookInstallRecord{!text.has_value(), false, {}}};
}

std::expected<HookEdit, AgentHookEditError> CodexConfigEditor::uninstall(const QByteArray& text, bool createdFile) {
    if (const auto line = unreadableLine(text)) {
        return std::unexpected(AgentHookEditError::codexUnreadableLine(*line));
    }
    return HookEdit{removeOwnLines(text, createdFile), {}};
}

}  // namespace orbly
