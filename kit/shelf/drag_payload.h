#pragma once

#include <QString>
#include <QStringList>

namespace orbly {

// What a drag over the notch carries.
enum class DragPayload { none, files, text };

QString toString(DragPayload payload);

namespace DragPayloads {

// Files win over text, whatever the order of the types; anything else is none. Types are
// compared exactly. Besides the pasteboard type names, the X11 drag types count: the
// "text/uri-list" of file drags, and the plain-text and URL targets of text drags.
DragPayload classify(const QStringList& types);
inline bool isFiles(DragPayload payload) {
    return payload == DragPayload::files;
}

}  // namespace DragPayloads

}  // namespace orbly
