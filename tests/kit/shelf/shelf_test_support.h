#pragma once

#include "kit/foundation/l10n.h"
#include "kit/foundation/uuid.h"
#include "tests/kit/activities/activities_test_support.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <memory>

namespace orbly::testing {

// A fixed id per letter, so cases read as "A B C D": the letter is the id's last byte.
inline Uuid letterId(char letter) {
    Uuid id = *Uuid::parse("00000000-0000-4000-8000-000000000000");
    id.bytes[15] = static_cast<std::uint8_t>(letter);
    return id;
}

inline QList<Uuid> letterIds(const char* letters) {
    QList<Uuid> ids;
    for (const char* c = letters; *c; ++c) {
        if (*c != ' ') {
            ids.append(letterId(*c));
        }
    }
    return ids;
}

// English texts and the en_US number forms for texts with sizes and counts.
inline void useEnglishTexts() {
    L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale(QLocale::English, QLocale::UnitedStates),
                                                 nullptr));
}

}  // namespace orbly::testing
