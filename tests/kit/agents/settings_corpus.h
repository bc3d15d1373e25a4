/*
 * Supplies settings texts as named samples, JSON from corpus() and TOML from codexCorpus(), each
 * call building a fresh vector. The JSON samples start from three base texts written with line
 * feeds and two-space indents. withIndent and withCrlf derive the tab, four-space and
 * carriage-return variants from them, so one base text stands behind several layouts. The
 * remaining samples are short literals, each for one edge of layout or spelling.
 */
#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <vector>

// Settings files of the coding agents as people write them, shared by the editors' tests
// and the installer's round trips through real files.
namespace orbly::testing {

// Expects plain line feeds: text that already has "\r\n" would come out as "\r\r\n".
inline QByteArray withCrlf(QByteArray text) { return text.replace("\n", "\r\n"); }
inline QByteArray withIndent(const QByteArray& text, const QByteArray& unit) {
    // The samples indent by two spaces per level.
    QByteArrayList lines = text.split('\n');
    // Only the run of spaces at the head of a line changes, so spaces between tokens or inside
    // strings stay. A final line feed survives because split yields an empty last line, which join
    // puts back.
    for (QByteArray& line : lines) {
        qsizetype spaces = 0;
        while (spaces < line.size() && line[spaces] == ' ') {
            ++spaces;
        }
        // Two spaces make one level: six spaces with a tab as unit give three tabs. An odd space
        // is dropped by the division.
        line = unit.repeated(spaces / 2) + line.mid(spaces);
    }
    return lines.join('\n');
}

inline const QByteArray kTypical = R"j({
  "model": "opus",
  "permissions": {
    "allow": [
      "Bash(npm run lint)",
      "Bash(npm run test:*)",
      "Read(~/.zshrc)"
    ],
    "deny": [
      "Bash(curl:*)",
      "Read(./.env)",
      "Read(./secrets/**)"
    ],
    "defaultMode": "acceptEdits"
  },
  "env": {
    "MAX_THINKING_TOKENS": "31999",
    "GREETING": "h\u00e9llo \/ caf\u00E9 — 😀"
  },
  "includeCoAuthoredBy": false,
  "cleanupPeriodDays": 30,
  "temperature": 0.50,
  "budget": 1E3,
  "statusLine": {"type": "command", "command": "~/.claude/statusline.sh", "padding": 0}
}
)j";

inline const QByteArray kUserHookSameEvent = R"j({
  "hooks": {
    "PostToolUse": [
      {
        "matcher": "Edit|MultiEdit|Write",
        "hooks": [
          {
            "type": "command",
            "command": "npx prettier --write \"$CLAUDE_PROJECT_DIR\"",
            "timeout": 30
          }
        ]
      }
    ],
    "Stop": []
  },
  "permissions": {
    "allow": ["Bash(git status)", "Bash(git diff:*)"]
  }
}
)j";

// A lookup that takes the last duplicate, as JSONSpanValue::member does, sees the object with
// Notification and not the one with Stop.
inline const QByteArray kDuplicateHooks = R"({
  "hooks": {
    "Stop": [{"hooks": [{"type": "command", "command": "say done"}]}]
  },
  "model": "sonnet",
  "hooks": {
    "Notification": [
      {
        "hooks": [
          {"type": "command", "command": "notify-send 'Claude' \"needs you\""}
        ]
      }
    ]
  }
}
)";

struct SettingsSample {
    const char* name;
    QByteArray text;
};

// Claude Code settings files as people write them.
inline std::vector<SettingsSample> corpus() {
    return {
        {"two spaces", kTypical},
        {"four spaces", withIndent(kTypical, "    ")},
        {"tabs", withIndent(kTypical, "\t")},
        {"compact", R"j({"model":"sonnet","permissions":{"allow":["Bash(ls:*)","WebFetch(domain:example.com)"]},"n":-0.0e-0})j"},
        {"compact with spaces and final line feed", "{ \"model\": \"haiku\", \"env\": { \"A\": \"1\" } }\n"},
        {"byte-order mark", "\xEF\xBB\xBF" + kTypical},
        {"compact with byte-order mark", "\xEF\xBB\xBF{\"model\":\"haiku\"}"},
        {"carriage returns", withCrlf(kTypical)},
        {"carriage returns and tabs", withCrlf(withIndent(kUserHookSameEvent, "\t"))},
        {"duplicate hooks keys", kDuplicateHooks},
        {"user hook on the same event", kUserHookSameEvent},
        {"user hook, four spaces", withIndent(kUserHookSameEvent, "    ")},
        {"empty hooks object", "{\n  \"model\": \"opus\",\n  \"hooks\": {}\n}\n"},
        {"empty object", "{}"},
        {"empty object with line feed", "{}\n"},
        {"first key in column 0", "{\n\"model\": \"opus\",\n\"permissions\": {\"allow\": []}\n}\n"},
        {"escaped keys", R"({"\u0068ooks": {"Sto\u0070": [{"hooks": [{"type": "command", "command": "true"}]}]}})"},
        {"no final line feed, trailing spaces", "{\n  \"a\": [1, 2.0, 3e-2, true, null]\n}   "},
    };
}

// Codex config files: comments, CRLF, profiles, no final line feed.
inline std::vector<SettingsSample> codexCorpus() {
    // In TOML a key after a table header belongs to that table. The notify under [profiles.work]
    // is therefore not a top-level one, and in the sample with a table first a new top-level key
    // has to go above the header.
    return {
        {"one key", "model = \"o3\"\n"},
        {"no final line feed", "model = \"o3\""},
        {"profiles with their own notify",
         "model = \"o3\"\napproval_policy = \"on-request\"\n\n[profiles.work]\nmodel = \"gpt-5\"\nnotify = [\"say\", \"hi\"]\n"},
        {"comments and carriage returns", "# Codex settings\r\nmodel = \"o3\"\r\n\r\n[tui]\r\nnotifications = true\r\n"},
        {"blank lines", "\n\n"},
        {"a table first", "[mcp_servers.docs]\ncommand = \"docs-server\"\n"},
        {"comments, profiles, no final line feed",
         "# model = \"x\"  # old\nmodel_reasoning_effort = \"high\" # keep\n[profiles.fast]\nmodel = \"o4-mini\""},
    };
}

}  // namespace orbly::testing
