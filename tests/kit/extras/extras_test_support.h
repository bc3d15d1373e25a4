#pragma once

#include "kit/foundation/l10n.h"

#include <QLocale>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace orbly::extras_test {

// Makes L10n answer from one "Extras" table; an empty table leaves every text English.
inline void useExtrasTable(L10nBundle::Table table = {}) {
    const QString language = table.isEmpty() ? QStringLiteral("en") : QStringLiteral("de");
    L10n::setBundle(std::make_shared<L10nBundle>(
        language, QLocale::c(),
        [table = std::move(table)](const QString&, const QString& name) -> std::optional<L10nBundle::Table> {
            if (name != QStringLiteral("Extras") || table.isEmpty()) {
                return std::nullopt;
            }
            return table;
        }));
}

// English texts for each test, whatever the machine's language.
struct EnglishTexts {
    EnglishTexts() { useExtrasTable(); }
    ~EnglishTexts() { useExtrasTable(); }
};

}  // namespace orbly::extras_test
