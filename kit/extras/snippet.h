#pragma once

#include "kit/foundation/uuid.h"

#include <QString>
#include <QStringView>

namespace orbly {

// A short named text with a typed keyword, inserted from the command palette; its body may
// hold placeholders (SnippetExpander). Every snippet is built through the constructor, an
// edited one with its old id, so each one in a library keeps the limits below.
struct Snippet {
    static constexpr qsizetype maxNameLength = 60;
    static constexpr qsizetype maxKeywordLength = 24;
    static constexpr qsizetype maxBodyLength = 8000;

    Uuid id;
    QString name;     // trimmed, at most 60 characters, may be empty
    QString keyword;  // lower case, no white space anywhere, at most 24 characters
    QString body;     // at most 8000 characters, otherwise exactly as given

    Snippet() = default;
    // Name: white space and newlines trimmed, then cut. Keyword: lower-cased, every white
    // space character dropped, then cut. Body: cut only.
    Snippet(const Uuid& id, QStringView name, QStringView keyword, QStringView body);

    // Whether the body holds anything besides white space and newlines.
    bool hasContent() const;
    // The name; without one, the first non-empty line of the body trimmed of spaces and
    // tabs and cut to 40 characters; "Untitled Snippet" when that is blank.
    QString displayTitle() const;
    // The body's non-empty lines joined by one space, trimmed of spaces and tabs; over 60
    // characters it is cut to 59 and "…".
    QString preview() const;

    bool operator==(const Snippet&) const = default;
};

}  // namespace orbly
