#pragma once

#include <QString>
#include <QStringList>

namespace orbly::bench {

// Every prefix of the typed text, one per keystroke; a character outside the Basic
// Multilingual Plane is one keystroke.
inline QStringList keystrokes(const QString& typed) {
    QStringList prefixes;
    for (qsizetype i = 1; i <= typed.size(); ++i) {
        if (!typed[i - 1].isHighSurrogate()) {
            prefixes.append(typed.first(i));
        }
    }
    return prefixes;
}

}  // namespace orbly::bench
