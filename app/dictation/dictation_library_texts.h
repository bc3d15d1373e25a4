#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

namespace orbly {

// The library views' fixed texts from the "DictationLibrary" table, English text as key.
class DictationLibraryTexts : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString text(const QString& key) const;
    // Texts are "%@" arguments.
    Q_INVOKABLE QString format(const QString& key, const QVariantList& arguments) const;
};

// Registers `DictationLibraryTexts` (a singleton of "Orbly.Dictation"); only the first call
// does anything.
void registerDictationLibraryQmlTypes();

}  // namespace orbly
