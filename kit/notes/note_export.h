#pragma once

#include "kit/notes/note.h"

#include <QString>

namespace orbly {

namespace NoteExport {

// The name a note is exported under as Markdown: its title made safe for a file name
// (characters that paths and shells trip over become "-"), at most 60 characters, ".md".
QString fileName(const Note& note);
// Characters that paths and shells trip over in a file name: / \ : ? % * | " < >, the
// line breaks (LF to CR, NEL, U+2028, U+2029) and every control or format character.
bool isUnsafeInFileName(char32_t c);

}  // namespace NoteExport

}  // namespace orbly
