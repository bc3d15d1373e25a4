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

bool isTableHeader(QByteArrayView line) { return afterBlanks(line).startsWith('['); }

bool isOwn(QByteArrayView line) { return line.contains(ClaudeSettingsEditor::helperName().toUtf8()); }

// Every piece between line feeds, empty ones included, so joining gives the text back.
QByteArrayList splitLines(QByteArrayView text) { return text.toByteArray().split('\n'); }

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
    const auto header = std::find_if(lines.begin(), lines.end(), [](const QByteArray& line) { return isTableHeader(line); });
    lines.erase(header, lines.end());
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

CodexConfigEditor::Status CodexConfigEditor::status(const std::optional<QByteArray>& text,
                                                    const QString& hookPath) {
    if (!text) {
        return Status::notInstalled;
    }
    for (const QByteArray& line : topLevelLines(*text)) {
        if (isNotifyLine(line) && isOwn(line)) {
            return line == notifyLine(hookPath).toUtf8() ? Status::installed : Status::outdated;
        }
    }
    return Status::notInstalled;
}

bool CodexConfigEditor::hasForeignNotify(const std::optional<QByteArray>& text) {
    if (!text) {
        return false;
    }
    const QByteArrayList lines = topLevelLines(*text);
    return std::any_of(lines.begin(), lines.end(),
                       [](const QByteArray& line) { return isNotifyLine(line) && !isOwn(line); });
}

std::optional<QByteArray> CodexConfigEditor::removeOwnLines(QByteArrayView text, bool createdFile) {
    QByteArrayList kept;
    bool topLevel = true;
    for (const QByteArray& line : splitLines(text)) {
        topLevel = topLevel && !isTableHeader(line);
        if (topLevel && isNotifyLine(line) && isOwn(line)) {
            continue;
        }
        kept.append(line);
    }
    QByteArray result = kept.join('\n');
    if (createdFile && result.isEmpty()) {
        return std::nullopt;
    }
    return result;
}

std::expected<HookEdit, AgentHookEditError> CodexConfigEditor::install(const std::optional<QByteArray>& text,
                                                                       const QString& hookPath) {
    if (hasForeignNotify(text)) {
        return std::unexpected(AgentHookEditError::codexNotifyInUse());
    }
    const QByteArray rest = removeOwnLines(text.value_or(QByteArray()), false).value_or(QByteArray());
    QByteArray newText = notifyLine(hookPath).toUtf8() + '\n' + rest;
    return HookEdit{std::move(newText), HookInstallRecord{!text.has_value(), false, {}}};
}

HookEdit CodexConfigEditor::uninstall(const QByteArray& text, bool createdFile) {
    return HookEdit{removeOwnLines(text, createdFile), {}};
}

}  // namespace orbly
