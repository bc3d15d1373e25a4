#pragma once

#include "kit/foundation/printf_format.h"

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace orbly {

// Where translations come from: the user's language among the supported ones, the
// locale that formats numbers, and the tables of that language. Tables are loaded once
// and kept; lookups are safe from any thread.
class L10nBundle {
public:
    using Table = QHash<QString, QString>;
    // Loads one table of one language; nothing when that table does not exist.
    using TableLoader = std::function<std::optional<Table>(const QString& language, const QString& table)>;

    L10nBundle(QString language, QLocale locale, TableLoader loader);

    // The bundle the app uses: the first of the user's preferred languages that the app
    // supports (English when none), the system locale, and the JSON tables compiled in
    // under ":/l10n/<language>/<table>.json".
    static std::shared_ptr<L10nBundle> system();
    // Picks the supported language for a list of preferred ones ("de-DE", "zh-CN", …);
    // "en" when English comes first or nothing matches.
    static QString resolveLanguage(const QStringList& preferred);
    // Reads ":/l10n/<language>/<table>.json" (an object of English text → translation).
    static std::optional<Table> loadResourceTable(const QString& language, const QString& table);

    const QString& language() const { return language_; }
    const QLocale& locale() const { return locale_; }
    std::optional<QString> lookup(const QString& table, const QString& key) const;

private:
    QString language_;
    QLocale locale_;
    TableLoader loader_;
    mutable QMutex mutex_;
    mutable QHash<QString, std::optional<Table>> tables_;
};

// Localised text lookup with the English text as key. A missing table, language or
// entry gives the key itself.
class L10n {
public:
    // The named tables; texts of other features use the default table.
    static const QStringList tables;
    // The languages the tables are translated into besides English.
    static const QStringList languages;
    // The default table's name on disk.
    static const QString defaultTable;

    static QString string(const QString& key);
    // A key written in the source as UTF-8.
    static QString string(const char* key) { return string(QString::fromUtf8(key)); }
    static QString string(const QString& table, const QString& key);
    static QString format(const QString& key, const QList<FormatArg>& args);
    static QString format(const QString& table, const QString& key, const QList<FormatArg>& args);

    // Replaces the bundle lookups use (the app sets the system bundle; tests their own).
    static void setBundle(std::shared_ptr<const L10nBundle> bundle);
    static std::shared_ptr<const L10nBundle> bundle();
};

}  // namespace orbly
