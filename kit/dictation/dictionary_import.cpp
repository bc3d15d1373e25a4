/*
 * Reads dictionary entries from plain text or CSV and writes entries out as CSV text. Bytes are
 * decoded, then split into lines or rows; both routes end in entryOf, which accepts or rejects an
 * entry, and appendEntry, which collects it or counts it as skipped. The export escapes spoken
 * forms, adds a guarding apostrophe and then quotes the field, and the CSV import undoes these
 * layers in reverse, so the two sides must change together.
 */
#include "kit/dictation/dictionary_import.h"

#include "kit/foundation/qstring_text.h"
#include "kit/foundation/text.h"

#include <QStringDecoder>

#include <algorithm>

namespace orbly::DictionaryImport {

namespace {

// White space without line breaks.
bool isBlank(char32_t c) {
    return text::isWhitespace(c) && !text::isNewline(c);
}

QStringView trimmedOfBlanks(QStringView text) {
    return text::trimmedWhere(text, isBlank);
}

bool isFormulaLeader(QChar c) {
    return std::find(formulaLeaders.begin(), formulaLeaders.end(), c.unicode()) != formulaLeaders.end();
}

// Removes the apostrophe that a spreadsheet puts before a formula.
QStringView unguarded(QStringView text) {
    if (text.size() >= 2 && text[0] == u'\'' && isFormulaLeader(text[1])) {
        return text.sliced(1);
    }
    return text;
}

// The export also guards a field that would read as a comment ("#") or lose an apostrophe
// of its own ("'=x", "'#x"): an apostrophe before any of these is its guard.
bool isExportGuarded(QChar c) {
    return isFormulaLeader(c) || c == u'#' || c == u'\'';
}

QStringView unguardedExport(QStringView text) {
    if (text.size() >= 2 && text[0] == u'\'' && isExportGuarded(text[1])) {
        return text.sliced(1);
    }
    return text;
}

// The spoken forms of a CSV field: split at "|"; "\|" is a "|" inside a form and "\\" a
// backslash, any other backslash stays as it is.
QStringList splitSpokenForms(QStringView field) {
    QStringList forms;
    QString form;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        // The extra step over the escaped character keeps it from being seen as a split point:
        // a\|b|c gives the forms a|b and c.
        if (c == u'\\' && i + 1 < field.size() && (field[i + 1] == u'|' || field[i + 1] == u'\\')) {
            form += field[++i];
        } else if (c == u'|') {
            // Empty forms are dropped, so a||b gives two forms, not three.
            if (!form.isEmpty()) {
                forms.append(std::exchange(form, QString()));
            }
        } else {
            form += c;
        }
    }
    if (!form.isEmpty()) {
        forms.append(form);
    }
    return forms;
}

QString escapedSpokenForm(const QString& form) {
    QString escaped = form;
    // Backslashes must be doubled first; in the other order the backslash just added before a "|"
    // would be doubled too.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'|', QStringLiteral("\\|"));
    return escaped;
}

bool isLongerThanAllowed(QStringView text) {
    // A grapheme takes at least one UTF-16 unit, so a text within the limit by size cannot exceed
    // it by graphemes, and the costlier count runs only for longer texts.
    return text.size() > DictionaryEntry::maxWrittenLength &&
           text::graphemeCount(text) > DictionaryEntry::maxWrittenLength;
}

bool hasSurrogateHalf(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A proper high-low pair is stepped over as a whole, so a surrogate that reaches the other
        // branch stands alone.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            return true;
        }
    }
    return false;
}

// The entry of a written text already trimmed and freed of its guard.
std::optional<DictionaryEntry> entryOf(QStringView trimmed, const QStringList& spokenForms, double addedAt) {
    // One overlong spoken form rejects the whole entry instead of just being left out. An empty
    // list of forms passes.
    if (trimmed.isEmpty() || isLongerThanAllowed(trimmed) ||
        std::any_of(spokenForms.begin(), spokenForms.end(), [](const QString& f) { return isLongerThanAllowed(f); })) {
        return std::nullopt;
    }
    return DictionaryEntry(Uuid::random(), trimmed, spokenForms, true, addedAt);
}

void appendEntry(Result& result, std::optional<DictionaryEntry> entry) {
    if (entry) {
        result.entries.append(std::move(*entry));
    } else {
        ++result.skipped;
    }
}

Result parsePlainText(QStringView text, double addedAt) {
    Result result;
    for (QStringView rawLine : text::lineViews(text)) {
        const QStringView line = trimmedOfBlanks(rawLine);
        // Blank and comment lines are passed over without raising skipped, which counts only lines
        // that gave no valid entry.
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u"//")) {
            continue;
        }
        QStringView written = line;
        QStringList spoken;
        // The order of pairSeparators decides, not the position in the line: the first listed
        // separator that occurs anywhere wins, and the line is split at its first occurrence. The
        // spoken form stands before it, the written text after it.
        for (const QString& separator : pairSeparators) {
            if (const qsizetype at = line.indexOf(separator); at >= 0) {
                spoken.append(line.first(at).toString());
                written = line.sliced(at + separator.size());
                break;
            }
        }
        // A line with nothing after its separator has an empty written text and is counted as
        // skipped.
        appendEntry(result, makeEntry(written, spoken, addedAt));
    }
    return result;
}

// makeEntry for a CSV row, whose written field may carry the export's guard.
std::optional<DictionaryEntry> makeCSVEntry(QStringView written, const QStringList& spokenForms, double addedAt) {
    return entryOf(unguardedExport(trimmedOfBlanks(written)), spokenForms, addedAt);
}

QChar detectSeparator(QStringView text) {
    for (QStringView rawLine : text::lineViews(text)) {
        const QStringView line = trimmedOfBlanks(rawLine);
        if (!line.isEmpty()) {
            // Only the first line that is not blank is counted, and a tie gives the comma: "a;b"
            // is split at semicolons, "a;b,c" at commas.
            return line.count(u';') > line.count(u',') ? u';' : u',';
        }
    }
    return u',';
}

Result parseCSV(QStringView text, double addedAt) {
    QList<QStringList> rows = csvRows(text, detectSeparator(text));
    // Trimming comes before the tests below, so a row of nothing but spaces counts as empty and an
    // indented "#" still marks a comment.
    for (QStringList& row : rows) {
        for (QString& field : row) {
            field = trimmedOfBlanks(field).toString();
        }
    }
    // Rows removed here are not counted as skipped. A row without fields would go too, so
    // row.first() and row.begin() + 1 below are valid.
    rows.removeIf([](const QStringList& row) {
        return std::all_of(row.begin(), row.end(), [](const QString& field) { return field.isEmpty(); });
    });
    Columns columns;
    qsizetype first = 0;
    if (!rows.isEmpty()) {
        if (const std::optional<Columns> header = headerColumns(rows.first())) {
            columns = *header;
            first = 1;
        }
    }
    // True without a header, and also when a header describes the default layout.
    const bool plainPairs = columns == Columns{};
    Result result;
    result.entries.reserve(rows.size() - first);
    for (qsizetype r = first; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        if (row.first().startsWith(u'#')) {
            continue;
        }
        const bool onlyFirst = std::all_of(row.begin() + 1, row.end(), [](const QString& f) { return f.isEmpty(); });
        // A lone first field is the written text, not a spoken form: "word," gives an entry for
        // word with no spoken forms. Under a header with another layout, a row of several fields
        // keeps its column meaning even when the rest are empty.
        if (row.size() == 1 || (plainPairs && onlyFirst)) {
            appendEntry(result, makeCSVEntry(row.first(), {}, addedAt));
            continue;
        }
        // Rows may be shorter than the layout expects; a missing written field reads as empty, so
        // the row ends up skipped.
        const QString written = columns.written < row.size() ? row[columns.written] : QString();
        const QString spokenField = columns.spoken < row.size() ? row[columns.spoken] : QString();
        // The export guards the whole field, so a first spoken form that looks like a
        // formula comes back as exported.
        const QStringList spoken = splitSpokenForms(unguardedExport(spokenField));
        std::optional<DictionaryEntry> entry = makeCSVEntry(written, spoken, addedAt);
        // This column can only switch an entry off; a missing field or a text outside offValues
        // leaves the entry as it was made.
        if (entry && columns.enabled && *columns.enabled < row.size() &&
            offValues.contains(text::lowercased(row[*columns.enabled]))) {
            entry->isEnabled = false;
        }
        appendEntry(result, std::move(entry));
    }
    return result;
}

// Covers more than the row breaks of csvRows, which are only line feed and carriage return; the
// other characters here still make csvField quote a field.
bool isCSVLineBreak(QChar c) {
    switch (c.unicode()) {
    case u'\n': case u'\v': case u'\f': case u'\r': case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The extension must come without its dot: "CSV" matches, while ".csv" and an empty one are read
// as plain text.
Format formatForFileExtension(QStringView extension) {
    return extension.compare(u"csv", Qt::CaseInsensitive) == 0 ? Format::csv : Format::text;
}

// Tries UTF-16 if a byte-order mark announces it, then UTF-8, and last Latin-1, which has a
// character for each byte value, so some text always comes back.
QString decodeText(const QByteArray& bytes) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && ((byte(0) == 0xFE && byte(1) == 0xFF) || (byte(0) == 0xFF && byte(1) == 0xFE))) {
        QStringDecoder decoder(byte(0) == 0xFF ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        QString decoded = decoder(QByteArrayView(bytes).sliced(2));
        // An odd byte count or a lone surrogate shows that the bytes are not whole UTF-16 after
        // all; they then go on to the UTF-8 attempt, mark included.
        if (!decoder.hasError() && bytes.size() % 2 == 0 && !hasSurrogateHalf(decoded)) {
            return decoded;
        }
    }
    // Stateless: a sequence cut off at the end is an error, not more to come. The
    // decoder drops a leading byte-order mark.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8(bytes);
    if (!utf8.hasError()) {
        return decoded;
    }
    return QString::fromLatin1(bytes);
}

Result parse(const QByteArray& data, Format format, double addedAt) {
    return parse(decodeText(data), format, addedAt);
}

Result parse(QStringView text, Format format, double addedAt) {
    return format == Format::csv ? parseCSV(text, addedAt) : parsePlainText(text, addedAt);
}

std::optional<DictionaryEntry> makeEntry(QStringView written, const QStringList& spokenForms, double addedAt) {
    // Trimming comes first because the guard is looked for at index 0. Only an apostrophe before a
    // formula leader is removed here; one before "#" stays, unlike in makeCSVEntry.
    return entryOf(unguarded(trimmedOfBlanks(written)), spokenForms, addedAt);
}

std::optional<Columns> headerColumns(const QStringList& row) {
    std::optional<qsizetype> written;
    std::optional<qsizetype> spoken;
    std::optional<qsizetype> enabled;
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QString name = text::lowercased(trimmedOfBlanks(row[i]));
        // The first matching column wins; a later column with an equally valid name is ignored.
        if (!written && writtenHeaders.contains(name)) {
            written = i;
        }
        if (!spoken && spokenHeaders.contains(name)) {
            spoken = i;
        }
        if (!enabled && enabledHeaders.contains(name)) {
            enabled = i;
        }
    }
    if (written && spoken) {
        return Columns{*spoken, *written, enabled};
    }
    if (written) {
        // With only one of the two names known, the other column is taken to be 0, or 1 when the
        // known one is at 0.
        return Columns{*written == 0 ? 1 : 0, *written, enabled};
    }
    if (spoken) {
        return Columns{*spoken, *spoken == 0 ? 1 : 0, enabled};
    }
    // An enabled heading alone does not make a header, so such a row is read as data.
    return std::nullopt;
}

// Walks the text once, with quoted telling whether separators and line breaks are plain
// characters, so a quoted field may span lines. A quote that is never closed runs to the end of
// the text, and its row is still returned.
QList<QStringList> csvRows(QStringView text, QChar separator) {
    // Left in place, the mark would become part of the first field and keep a heading there from
    // matching or a quote from opening.
    if (text.startsWith(u'\uFEFF')) {
        text = text.sliced(1);
    }
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // Inside quotes, a doubled quote stands for one: "a""b" gives a"b.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only when nothing but blanks stands before it, and those
        // blanks are dropped. In 5" disk it stays an ordinary character.
        if (c == u'"' && trimmedOfBlanks(field).isEmpty()) {
            quoted = true;
            field.clear();
        } else if (c == separator) {
            row.append(std::exchange(field, QString()));
        } else if (c == u'\n' || c == u'\r') {
            // CR LF is one break; taken as two, it would add a row with a single empty field.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            row.append(std::exchange(field, QString()));
            rows.append(std::exchange(row, QStringList()));
        } else {
            field += c;
        }
    }
    // Delivers a last line that has no break. After a final break both are empty, so no extra row
    // appears.
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

QString csvField(QStringView text) {
    // The guard is added before the quoting and so ends up inside the quotes: #a,b becomes
    // "'#a,b".
    QString field = !text.isEmpty() && isExportGuarded(text[0]) ? u'\'' + text.toString() : text.toString();
    if (std::any_of(field.begin(), field.end(),
                    [](QChar c) { return c == u',' || c == u'"' || c == u';' || isCSVLineBreak(c); })) {
        field.replace(u'"', QStringLiteral("\"\""));
        return u'"' + field + u'"';
    }
    return field;
}

// Only the written text, the spoken forms and the enabled state are exported, so entries read back
// get new ids and the addedAt of that import.
QString exportCSV(const QList<DictionaryEntry>& entries) {
    QString csv = exportHeader + u'\n';
    for (const DictionaryEntry& entry : entries) {
        QStringList forms;
        forms.reserve(entry.spokenForms.size());
        for (const QString& form : entry.spokenForms) {
            // Escaping each form before the join keeps its own "|" apart from the joining ones.
            forms.append(escapedSpokenForm(form));
        }
        csv += csvField(entry.written) + u',' + csvField(forms.join(u'|')) + u',' +
               (entry.isEnabled ? QStringLiteral("yes") : QStringLiteral("no")) + u'\n';
    }
    return csv;
}

}  // namespace orbly::DictionaryImport
