/*
 * Builds call notes, maps retention choices to days, and converts notes to and from text. The text
 * is a front matter block between two "---" lines, with values written as JSON strings, followed
 * by the body as it stands. Decoding also accepts unquoted values and returns a note for any text,
 * filling what is absent or unreadable from the caller's fallbacks.
 */
#include "kit/calls/call_note.h"

#include "kit/calls/call_note_template.h"
#include "kit/calls/markdown_lines.h"
#include "kit/foundation/iso8601.h"
#include "kit/foundation/json.h"
#include "kit/foundation/qstring_text.h"

#include <QTimeZone>

#include <algorithm>
#include <utility>

namespace orbly {

// `createdAt` is copied, not moved, because it also supplies `updatedAt` when none is given.
CallNote::CallNote(QString key, QString title, QDateTime createdAt, std::optional<QDateTime> updatedAt, QString body)
    : key(std::move(key)),
      title(std::move(title)),
      createdAt(createdAt),
      updatedAt(updatedAt.value_or(createdAt)),
      body(std::move(body)) {}

// Whitespace around either text is ignored, so an added trailing newline doesn't count as an edit.
bool CallNote::isUntouched(const QString& templateText) const {
    return text::trimmed(body) == text::trimmed(templateText);
}

std::optional<CallNoteRetention> callNoteRetentionFromDays(std::int64_t days) {
    for (const auto retention : allCallNoteRetentions) {
        if (static_cast<std::int64_t>(retention) == days) {
            return retention;
        }
    }
    return std::nullopt;
}

// `never` yields no value, so its numeric value can't be taken for a number of days.
std::optional<std::int64_t> days(CallNoteRetention retention) {
    if (retention == CallNoteRetention::never) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(retention);
}

namespace CallNoteCodec {

namespace {

// JSON escaping keeps a value on one line: a line break in a title becomes \n and can't split the
// front matter, which is read line by line.
QString quoted(const QString& value) {
    JsonWriteOptions options;
    options.escapeSlashes = true;
    if (auto written = writeJson(nlohmann::json(value.toStdString()), options)) {
        return QString::fromStdString(*written);
    }
    return QStringLiteral("\"\"");
}

QString quotedDate(const QDateTime& date) {
    if (date.isValid()) {
        if (const auto text = formatIso8601(static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0)) {
            return quoted(QString::fromStdString(*text));
        }
    }
    return QStringLiteral("\"\"");
}

// A value that starts with a quotation mark is a JSON string when it parses as one;
// anything else is the text itself.
QString fieldValue(QStringView raw) {
    // The size check keeps a lone quotation mark out, for which the inner length would be -1.
    if (raw.size() >= 2 && raw.startsWith(u'"') && raw.endsWith(u'"')) {
        // Most values hold no escapes: the text between the quotation marks is the string.
        const QStringView inner = raw.sliced(1, raw.size() - 2);
        // A quotation mark, backslash or control character inside needs the real JSON parser
        // below.
        if (std::none_of(inner.begin(), inner.end(),
                         [](QChar c) { return c == u'"' || c == u'\\' || c.unicode() < 0x20; })) {
            return inner.toString();
        }
    }
    if (raw.startsWith(u'"')) {
        if (const auto parsed = parseJson(raw.toString().toStdString()); parsed && parsed->is_string()) {
            return QString::fromStdString(parsed->get<std::string>());
        }
    }
    return raw.toString();
}

std::optional<QDateTime> date(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    const auto seconds = parseIso8601(text->toStdString());
    if (!seconds) {
        return std::nullopt;
    }
    // The cast drops fractions of a second, so a decoded date has whole seconds.
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*seconds), QTimeZone::utc());
}

}  // namespace

QString encode(const CallNote& note) {
    QString text = QStringLiteral("---\nkey: ") + quoted(note.key);
    text += QStringLiteral("\ntitle: ") + quoted(note.title);
    text += QStringLiteral("\ncreated: ") + quotedDate(note.createdAt);
    text += QStringLiteral("\nupdated: ") + quotedDate(note.updatedAt);
    text += QStringLiteral("\n---\n");
    // The body needs no escaping: decoding stops at the first closing line, so a later "---" stays
    // part of the body.
    text += note.body;
    return text;
}

CallNote decode(QString text, const QString& fallbackKey, const QDateTime& fallbackDate) {
    return decode(std::move(text), fallbackKey, [&] { return fallbackDate; });
}

// The fallback is a function so that it runs only when a date is missing or unreadable, and then
// just once.
CallNote decode(QString text, const QString& fallbackKey, const std::function<QDateTime()>& fallbackDate) {
    if (text.contains(u'\r')) {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    // The view points into `text`, so it is taken after the line endings are replaced and must not
    // be used once the front is cut off.
    const QStringView view(text);

    std::optional<QString> key;
    std::optional<QString> title;
    std::optional<QString> created;
    std::optional<QString> updated;
    qsizetype bodyStart = 0;
    // The front matter: a first line "---" and a later line "---". Only its lines are
    // cut out; the body is the rest of the text as it stands.
    if (view.startsWith(u"---\n")) {
        qsizetype start = 4;
        // Equality is allowed so that a text ending in a newline still gets a last, empty line.
        // For "---\nkey: a\n" that line finds the block unclosed, and the whole text becomes the
        // body.
        while (start <= view.size()) {
            qsizetype end = view.indexOf(u'\n', start);
            const bool last = end < 0;
            if (last) {
                end = view.size();
            }
            const QStringView line = view.sliced(start, end - start);
            if (line == u"---") {
                // A closing line without a newline after it leaves an empty body.
                bodyStart = last ? text.size() : end + 1;
                break;
            }
            // Splits at the first colon only, so "title: Plan: part 2" gives "Plan: part 2". Lines
            // without a colon and unknown names are skipped, and a repeated name takes its last
            // value.
            if (const qsizetype colon = line.indexOf(u':'); colon >= 0) {
                const QStringView name = MarkdownLines::trimmedHorizontally(line.first(colon));
                const QString value = fieldValue(MarkdownLines::trimmedHorizontally(line.sliced(colon + 1)));
                if (name == u"key") {
                    key = value;
                } else if (name == u"title") {
                    title = value;
                } else if (name == u"created") {
                    created = value;
                } else if (name == u"updated") {
                    updated = value;
                }
            }
            if (last) {
                // Never closed: no front matter at all.
                key.reset();
                title.reset();
                created.reset();
                updated.reset();
                break;
            }
            start = end + 1;
        }
    }
    const std::optional<QDateTime> createdDate = date(created);
    std::optional<QDateTime> updatedDate = date(updated);
    const QDateTime createdAt = createdDate ? *createdDate : fallbackDate();
    if (!updatedDate) {
        // Takes the later of the two dates, so a filled-in update never precedes creation: created
        // 10:00 with fallback 09:00 gives 10:00. An update date that was read is kept as it is.
        const QDateTime fallback = createdDate ? fallbackDate() : createdAt;
        updatedDate = createdAt > fallback ? createdAt : fallback;
    }
    const QDateTime updatedAt = *updatedDate;
    // The body is the rest of the text; cutting off the front needs no copy.
    text.remove(0, bodyStart);
    // An empty key counts as missing, but an empty title is kept; only an absent one gets the
    // default.
    return CallNote(key && !key->isEmpty() ? *key : fallbackKey, title ? *title : CallNoteText::call(), createdAt,
                    updatedAt, std::move(text));
}

}  // namespace CallNoteCodec

}  // namespace orbly
