#pragma once

#include "kit/notes/note.h"

#include <QString>

namespace orbly {

namespace NoteExport {

// The name a note is exported under as Markdown: its title made safe for a file name
// (characters that paths and shells trip over become "-"), at most 60 characters, ".md".
QString fileName(const Note& note);

}  // namespace NoteExport

}  // namespace orbly
