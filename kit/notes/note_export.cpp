/*
 * Builds an export file name from a note's title in stages whose order matters. Characters are
 * replaced first, then the ends are trimmed, which also removes dashes the replacement put there,
 * and last the name is cut by characters and bytes.
 */
#include "kit/notes/note_export.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/qstring_text.h"

#include <QChar>

namespace orbly::NoteExport {

bool isUnsafeInFileName(char32_t c) {
    switch (c) {
    case U'/':
    case U'\\':
    case U':':
    case U'?':
    case U'%':
    case U'*':
    case U'|':
    case U'"':
    case U'<':
    case U'>':
    case U'\u0085':
    case U'\u2028':
    case U'\u2029':
        return true;
    default:
        break;
    }
    if (c >= 0x0A && c <= 0x0D) {
        return true;
    }
    // Format characters include zero-width and text direction marks, which would be invisible in a
    // name.
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

namespace {

constexpr qsizetype kMaxNameCharacters = 60;
// Linux file systems take names of at most 255 bytes.
constexpr qsizetype kMaxFileNameBytes = 255;

// A leading dot would hide the file on Linux. Trimming turns "/a/", by then "-a-", into "a".
bool isTrimmed(QChar c) {
    return c == u' ' || c == u'.' || c == u'-';
}

}  // namespace

QString fileName(const Note& note) {
    QString title = Note::makeTitle(note.text, 40);
    if (title == Note::defaultTitle()) {
        title = L10n::string(QStringLiteral("Note"));
    }
    // Drops the mark makeTitle adds to a cut title; a "…" that ends the note's own line goes too.
    if (title.endsWith(QChar(0x2026))) {
        title.chop(1);
    }

    QString safe;
    safe.reserve(title.size());
    // Goes by code points, so a surrogate pair is tested and copied as one.
    for (const char32_t c : title.toUcs4()) {
        if (isUnsafeInFileName(c)) {
            safe.append(u'-');
        } else {
            safe.append(QString::fromUcs4(&c, 1));
        }
    }

    QStringView name = safe;
    while (!name.isEmpty() && isTrimmed(name.front())) {
        name = name.sliced(1);
    }
    while (!name.isEmpty() && isTrimmed(name.back())) {
        name.chop(1);
    }
    // At most 60 characters, and never more bytes than a file name may have: 40 flags
    // are 320 bytes.
    const QString extension = QStringLiteral(".md");
    // 255 less 3 for ".md" leaves 252 bytes: 31 flags of 8 bytes fit in 248, a 32nd would need
    // 256.
    const qsizetype byteBudget = kMaxFileNameBytes - extension.toUtf8().size();
    QString base;
    qsizetype bytes = 0;
    qsizetype characters = 0;
    for (const QString& character : text::graphemes(name)) {
        const qsizetype size = character.toUtf8().size();
        // Stops before a character that does not fit whole, so no cluster or UTF-8 sequence is
        // split.
        if (characters == kMaxNameCharacters || bytes + size > byteBudget) {
            break;
        }
        base += character;
        bytes += size;
        ++characters;
    }
    // Reached when the title held nothing but replaced or trimmed characters, such as "...".
    if (base.isEmpty()) {
        base = QStringLiteral("Note");
    }
    return base + extension;
}

}  // namespace orbly::NoteExport
