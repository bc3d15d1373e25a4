#pragma once

#include "kit/dictation/personal_dictionary.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

// Word lists in and out of the personal dictionary: plain text (a word or phrase per
// line, or "heard => written") and CSV (comma or semicolon, optional header). Pure
// functions; nothing fails: lines that give no entry are counted.
namespace orbly::DictionaryImport {

enum class Format { text, csv };

// csv for the extension "csv" in any case, text for every other.
Format formatForFileExtension(QStringView extension);

struct Result {
    QList<DictionaryEntry> entries;
    qsizetype skipped = 0;  // lines or rows that held something but gave no entry
    bool operator==(const Result&) const = default;
};

// The largest file the caller reads.
inline constexpr qsizetype maxBytes = 2097152;

inline const std::array<QString, 4> pairSeparators{QStringLiteral("=>"), QStringLiteral("->"),
                                                   QStringLiteral("\u2192"), QStringLiteral("\t")};
inline const QStringList writtenHeaders{QStringLiteral("written"),      QStringLiteral("term"),
                                        QStringLiteral("word"),         QStringLiteral("to"),
                                        QStringLiteral("replace with"), QStringLiteral("replacement"),
                                        QStringLiteral("with"),         QStringLiteral("phrase")};
inline const QStringList spokenHeaders{QStringLiteral("spoken"),  QStringLiteral("spoken as"),
                                       QStringLiteral("heard"),   QStringLiteral("heard as"),
                                       QStringLiteral("from"),    QStringLiteral("replace"),
                                       QStringLiteral("spoken forms")};
// The characters that make a spreadsheet read a cell as a formula.
inline constexpr std::array<char16_t, 4> formulaLeaders{u'=', u'+', u'-', u'@'};
inline const QString exportHeader = QStringLiteral("written,spoken as,enabled");
// The header of a column that tells whether a word is switched on, and the values that
// say it is off ("yes" or anything else: on).
inline const QStringList enabledHeaders{QStringLiteral("enabled"), QStringLiteral("on")};
inline const QStringList offValues{QStringLiteral("no"), QStringLiteral("false"), QStringLiteral("off"),
                                   QStringLiteral("0")};

// UTF-16 after a byte-order mark, else UTF-8 (one leading BOM dropped), else Latin-1.
QString decodeText(const QByteArray& bytes);

Result parse(const QByteArray& data, Format format, double addedAt);
Result parse(QStringView text, Format format, double addedAt);

// An entry of the written text (trimmed; an apostrophe guarding a formula removed) and
// the spoken forms; none when the written text is empty or a text is over 120 characters.
std::optional<DictionaryEntry> makeEntry(QStringView written, const QStringList& spokenForms, double addedAt);

struct Columns {
    qsizetype spoken = 0;
    qsizetype written = 1;
    std::optional<qsizetype> enabled = std::nullopt;
    bool operator==(const Columns&) const = default;
};
// The columns a header row names; none when it names neither.
std::optional<Columns> headerColumns(const QStringList& row);
// Rows of fields; quotes may hold separators, doubled quotes and line breaks.
QList<QStringList> csvRows(QStringView text, QChar separator);

// "written,spoken as,enabled", then one line per entry (disabled ones too, "no" in the last
// column), LF line ends. Each spoken form has "\\" for a backslash and "\|" for a "|"
// before they are joined with "|". The CSV parser reads it back to the same written and
// spoken forms, switched on or off as they were.
QString exportCSV(const QList<DictionaryEntry>& entries);
// An apostrophe before a text that starts with a formula leader, "#" (which would read
// as a comment) or an apostrophe; quoted when it holds a comma, a quote, a semicolon or
// a line break.
QString csvField(QStringView text);

}  // namespace orbly::DictionaryImport
