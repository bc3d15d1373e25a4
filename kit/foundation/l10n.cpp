/*
 * Finds the user's translation of a text, with the English text as the key, and fills in
 * printf-style arguments with the bundle's locale. The static L10n calls go through one shared
 * bundle, which is created from the system settings on first use unless setBundle installed one
 * earlier. A bundle has one fixed language and asks its loader for a table when a lookup first
 * needs it. Where no translation is found, the key stands in for it.
 */
#include "kit/foundation/l10n.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>


namespace orbly {

const QStringList L10n::tables = {
    QStringLiteral("Dictation"),      QStringLiteral("DictationLibrary"),
    QStringLiteral("CallNotes"),      QStringLiteral("CallTranscript"),
    QStringLiteral("Extras"),
};
// These spellings also form the resource path, so they must match the folder names under
// ":/l10n/". Regional variants of a tag with a hyphen need a rule of their own in resolveLanguage,
// because its base match skips such tags.
const QStringList L10n::languages = {
    QStringLiteral("de"), QStringLiteral("fr"),      QStringLiteral("es"),
    QStringLiteral("ja"), QStringLiteral("zh-Hans"), QStringLiteral("pt-BR"),
};
const QString L10n::defaultTable = QStringLiteral("Localizable");

L10nBundle::L10nBundle(QString language, QLocale locale, TableLoader loader)
    : language_(std::move(language)), locale_(std::move(locale)), loader_(std::move(loader)) {}

QString L10nBundle::resolveLanguage(const QStringList& preferred) {
    for (const QString& raw : preferred) {
        QString tag = raw;
        tag.replace(QLatin1Char('_'), QLatin1Char('-'));
        const QString lower = tag.toLower();
        // English is checked per entry, in list order: "en-GB" before "de-DE" gives "en", although
        // German has tables.
        if (lower == QLatin1String("en") || lower.startsWith(QLatin1String("en-"))) {
            return QStringLiteral("en");
        }
        for (const QString& language : L10n::languages) {
            if (lower == language.toLower()) {
                return language;
            }
        }
        // Chinese in simplified script: zh, zh-CN, zh-SG, zh-Hans-*.
        if (lower == QLatin1String("zh") || lower.startsWith(QLatin1String("zh-hans")) ||
            lower == QLatin1String("zh-cn") || lower == QLatin1String("zh-sg")) {
            return QStringLiteral("zh-Hans");
        }
        // Must follow the simplified checks, which share this prefix. The search moves on to the
        // next preference: "zh-TW" followed by "ja-JP" gives "ja".
        if (lower.startsWith(QLatin1String("zh-"))) {
            continue;  // traditional script has no table
        }
        if (lower == QLatin1String("pt") || lower.startsWith(QLatin1String("pt-"))) {
            return QStringLiteral("pt-BR");
        }
        // Drops region and script, so "de-AT" becomes "de".
        const QString base = lower.section(QLatin1Char('-'), 0, 0);
        for (const QString& language : L10n::languages) {
            if (!language.contains(QLatin1Char('-')) && base == language) {
                return language;
            }
        }
    }
    return QStringLiteral("en");
}

std::optional<L10nBundle::Table> L10nBundle::loadResourceTable(const QString& language,
                                                               const QString& table) {
    QFile file(QStringLiteral(":/l10n/%1/%2.json").arg(language, table));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        return std::nullopt;
    }
    Table entries;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // An entry that is not a string is left out, so looking it up later falls back to the key.
        if (it.value().isString()) {
            entries.insert(it.key(), it.value().toString());
        }
    }
    return entries;
}

std::shared_ptr<L10nBundle> L10nBundle::system() {
    const QLocale locale = QLocale::system();
    return std::make_shared<L10nBundle>(resolveLanguage(locale.uiLanguages()), locale,
                                        &L10nBundle::loadResourceTable);
}

std::optional<QString> L10nBundle::lookup(const QString& table, const QString& key) const {
    // For English the key already is the text, so no table is loaded. The loader check keeps an
    // empty std::function from being called, which would throw.
    if (language_ == QLatin1String("en") || !loader_) {
        return std::nullopt;
    }
    QMutexLocker locker(&mutex_);
    auto it = tables_.find(table);
    if (it == tables_.end()) {
        // The loader runs with the mutex held, so threads asking together load a table once; a
        // loader must not call lookup on the same bundle. A missing table is stored as an empty
        // optional and not tried again.
        it = tables_.insert(table, loader_(language_, table));
    }
    if (!it->has_value()) {
        return std::nullopt;
    }
    const auto entry = (*it)->constFind(key);
    if (entry == (*it)->constEnd()) {
        return std::nullopt;
    }
    return *entry;
}

namespace {

// Hands out a reference to the shared pointer itself, so hold bundleMutex() for as long as it is
// used.
std::shared_ptr<const L10nBundle>& currentBundle() {
    static std::shared_ptr<const L10nBundle> bundle;
    return bundle;
}

QMutex& bundleMutex() {
    static QMutex mutex;
    return mutex;
}

}  // namespace

void L10n::setBundle(std::shared_ptr<const L10nBundle> bundle) {
    QMutexLocker locker(&bundleMutex());
    currentBundle() = std::move(bundle);
}

// Returns a shared pointer by value, so a caller's bundle stays alive when setBundle replaces it
// meanwhile.
std::shared_ptr<const L10nBundle> L10n::bundle() {
    QMutexLocker locker(&bundleMutex());
    if (!currentBundle()) {
        currentBundle() = L10nBundle::system();
    }
    return currentBundle();
}

QString L10n::string(const QString& key) {
    return string(defaultTable, key);
}

QString L10n::string(const QString& table, const QString& key) {
    return bundle()->lookup(table, key).value_or(key);
}

QString L10n::format(const QString& key, const QList<FormatArg>& args) {
    return format(defaultTable, key, args);
}

QString L10n::format(const QString& table, const QString& key, const QList<FormatArg>& args) {
    // One bundle serves the whole call, so text and locale belong together even if setBundle runs
    // in between.
    const auto current = bundle();
    const QLocale& locale = current->locale();
    if (const auto translated = current->lookup(table, key)) {
        // A translation must take the same arguments as its key; one that does not
        // would read the wrong values, so the English text is used instead.
        const auto keySignature = formatSignature(key);
        // A key that yields no signature takes no translation, whatever the translated text
        // yields.
        if (keySignature && formatSignature(*translated) == keySignature) {
            if (auto text = formatPrintf(*translated, args, &locale)) {
                return *text;
            }
        }
    }
    // Also reached when formatting the translation failed. If the key cannot be formatted either,
    // it is returned with its placeholders unfilled.
    return formatPrintf(key, args, &locale).value_or(key);
}

}  // namespace orbly
