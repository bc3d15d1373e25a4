/*
 * Gives QML the dictation library's localised texts, plain or with arguments, through a singleton
 * that has to be registered before a QML file imports it.
 */
#include "app/dictation/dictation_library_texts.h"

#include "kit/foundation/l10n.h"

#include <QQmlEngine>

namespace orbly {

namespace {
const QString kLibraryTextsTable = QStringLiteral("DictationLibrary");
}

QString DictationLibraryTexts::text(const QString& key) const {
    return L10n::string(kLibraryTextsTable, key);
}

QString DictationLibraryTexts::format(const QString& key, const QVariantList& arguments) const {
    QList<FormatArg> converted;
    for (const QVariant& argument : arguments) {
        // Each argument is passed as text, so the number 3 arrives as "3".
        converted.append(FormatArg(argument.toString()));
    }
    return L10n::format(kLibraryTextsTable, key, converted);
}

void registerDictationLibraryQmlTypes() {
    // Makes repeated calls harmless: only the first one registers the type.
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    qmlRegisterSingletonType<DictationLibraryTexts>(
        "Orbly.Dictation", 1, 0, "DictationLibraryTexts",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new DictationLibraryTexts(); });
}

}  // namespace orbly
