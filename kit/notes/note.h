#pragma once

#include "kit/foundation/uuid.h"

#include <QString>
#include <QStringView>

namespace orbly {

// One plain-text note of the Notes jar.
struct Note {
    // Notes hold at most this many characters (grapheme clusters).
    static constexpr qsizetype maxLength = 100'000;

    Uuid id;
    QString text;  // a plain field: assigning it does not cut

    Note() = default;
    // Keeps the first `maxLength` characters of the text.
    Note(Uuid id, QStringView text);

    // The title shown in lists and windows: makeTitle with a limit of 40.
    QString title() const;

    // The first line that says something, without task markers, heading marks and list
    // bullets, cut to `limit` characters with "…"; the localised "New Note" when no line
    // has any text.
    static QString makeTitle(QStringView text, qsizetype limit);
    // The localised "New Note".
    static QString defaultTitle();

    bool operator==(const Note&) const = default;
};

}  // namespace orbly
