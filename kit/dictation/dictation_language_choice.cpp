/*
 * Turns the stored language setting into the one locale a dictation run uses. The kind of choice
 * decides an ordered list of candidates, and each is tried in turn until one yields a match.
 * Matching reduces a candidate to its language, builds "language-REGION" keys from the most
 * specific source to the most general, and looks them up in the supported list. Order decides the
 * result throughout: in the candidates, the keys, the common identifiers and the supported list.
 * Nothing is remembered between calls.
 */
#include "kit/dictation/dictation_language_choice.h"

#include "kit/foundation/icu_format.h"
#include "kit/foundation/qstring_text.h"

#include <QHash>

namespace orbly {

namespace {

// "_" read as "-", split at "-", empty pieces dropped.
QList<QStringView> identifierPieces(QStringView identifier, QString& storage) {
    // The returned pieces are views into storage, so the caller must keep it alive and unchanged
    // while using them, and needs a separate string for each identifier it holds at once.
    storage = identifier.toString();
    storage.replace(u'_', u'-');
    QList<QStringView> pieces;
    for (const QStringView piece : QStringView(storage).split(u'-', Qt::SkipEmptyParts)) {
        pieces.append(piece);
    }
    return pieces;
}

bool hasCharacters(QStringView piece, qsizetype count) {
    // Cheap bound first: a grapheme takes at least one code unit.
    return piece.size() >= count && text::graphemeCount(piece) == count;
}

// A decimal integer as a number parser reads one: an optional sign, then digits only.
bool isDecimalInteger(QStringView piece) {
    // At most one sign is dropped, so "+12" counts as a number, while "+" alone and "+-1" do not.
    if (!piece.isEmpty() && (piece.front() == u'+' || piece.front() == u'-')) {
        piece = piece.mid(1);
    }
    if (piece.isEmpty()) {
        return false;
    }
    for (const QChar c : piece) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

QString normalizedKey(QStringView identifier) {
    QString key = text::lowercased(identifier);
    key.replace(u'_', u'-');
    return key;
}

}  // namespace

DictationLanguageChoice DictationLanguageChoice::fromStoredValue(QStringView stored) {
    // The comparison is exact: "System" with a capital is kept as a fixed identifier.
    if (stored.isEmpty() || stored == u"keyboard") {
        return followKeyboard();
    }
    if (stored == u"system") {
        return system();
    }
    return fixed(stored.toString());
}

QString DictationLanguageChoice::storedValue() const {
    switch (kind) {
    case Kind::followKeyboard:
        return QStringLiteral("keyboard");
    case Kind::system:
        return QStringLiteral("system");
    case Kind::fixed:
        return identifier;
    }
    // Reached only if kind holds a value outside the enum.
    return {};
}

const QStringList& DictationLanguageChoice::commonLocaleIdentifiers() {
    // The order matters within a language: the first entry serves as its default region when
    // nothing better is known, so "en" leads to en-US, "pt" to pt-BR and "es" to es-ES.
    static const QStringList identifiers{
        QStringLiteral("en-US"), QStringLiteral("en-GB"), QStringLiteral("de-DE"), QStringLiteral("fr-FR"),
        QStringLiteral("es-ES"), QStringLiteral("ja-JP"), QStringLiteral("zh-CN"), QStringLiteral("pt-BR"),
        QStringLiteral("en-AU"), QStringLiteral("en-CA"), QStringLiteral("en-IN"), QStringLiteral("de-AT"),
        QStringLiteral("de-CH"), QStringLiteral("fr-CA"), QStringLiteral("es-MX"), QStringLiteral("es-US"),
        QStringLiteral("it-IT"), QStringLiteral("pt-PT"), QStringLiteral("nl-NL"), QStringLiteral("sv-SE"),
        QStringLiteral("da-DK"), QStringLiteral("nb-NO"), QStringLiteral("fi-FI"), QStringLiteral("pl-PL"),
        QStringLiteral("tr-TR"), QStringLiteral("ru-RU"), QStringLiteral("uk-UA"), QStringLiteral("ko-KR"),
        QStringLiteral("zh-TW"), QStringLiteral("zh-HK"), QStringLiteral("ar-SA"), QStringLiteral("he-IL"),
        QStringLiteral("hi-IN"), QStringLiteral("id-ID"), QStringLiteral("th-TH"), QStringLiteral("vi-VN"),
    };
    return identifiers;
}

QString DictationLanguageChoice::displayName(QStringView identifier, const QLocale& displayLocale) {
    const QString name = IcuFormat::localeDisplayName(identifier, displayLocale);
    return name.isEmpty() ? identifier.toString() : name;
}

DictationLocale DictationLanguageChoice::resolveLocale(const QStringList& keyboardLanguages,
                                                       const QStringList& preferredLanguages,
                                                       const std::optional<QString>& regionCode,
                                                       const std::optional<QStringList>& supported) const {
    // Repeated candidates are left in, as one that failed simply fails again with the same
    // arguments.
    QStringList candidates;
    switch (kind) {
    case Kind::followKeyboard:
        candidates = keyboardLanguages + preferredLanguages;
        break;
    case Kind::system:
        candidates = preferredLanguages;
        break;
    case Kind::fixed:
        // The preferred languages count only when the fixed identifier finds no match. Fixed
        // "ja-JP" with preferred "de-DE" and only "de-DE" supported resolves to "de-DE".
        candidates = QStringList{identifier} + preferredLanguages;
        break;
    }
    for (const QString& candidate : candidates) {
        if (const auto match = matchLocale(candidate, preferredLanguages, regionCode, supported)) {
            return DictationLocale(*match);
        }
    }
    // An empty supported list differs from an absent one: it makes every candidate fail and ends
    // at the default below, whereas an absent list accepts the first candidate that yields a key.
    if (supported && !supported->isEmpty()) {
        return DictationLocale(supported->front());
    }
    return DictationLocale(u"en-US");
}

std::optional<QString> DictationLanguageChoice::matchLocale(QStringView candidate,
                                                            const QStringList& preferredLanguages,
                                                            const std::optional<QString>& regionCode,
                                                            const std::optional<QStringList>& supported) {
    QString storage;
    const QList<QStringView> pieces = identifierPieces(candidate, storage);
    if (pieces.isEmpty()) {
        return std::nullopt;
    }
    const QString language = text::lowercased(pieces.front());
    std::optional<QStringView> script;
    std::optional<QStringView> region;
    // Pieces are told apart by length alone, and the first fit wins: "zh_Hant_HK" gives script
    // Hant and region HK. The number in "es-419" is not taken as a region, so the region must come
    // from the later sources.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QStringView piece = pieces[i];
        if (!script && hasCharacters(piece, 4)) {
            script = piece;
        }
        if (!region && (hasCharacters(piece, 2) || (hasCharacters(piece, 3) && !isDecimalInteger(piece)))) {
            region = piece;
        }
    }

    const QString prefix = language + u'-';
    QStringList keys;
    // The upper-case region matters when there is no supported list, because the key itself is
    // then the result: "en_us" comes back as "en-US".
    const auto addRegion = [&](QStringView regionPiece) { keys.append(prefix + text::uppercased(regionPiece)); };
    if (region) {
        // The script is consulted only without an explicit region: "zh-Hant-HK" keeps HK, while
        // "zh-Hant" gives "zh-TW" and "zh-Hans" gives "zh-CN".
        addRegion(*region);
    } else if (script) {
        addRegion(text::lowercased(*script) == u"hant" ? u"TW" : u"CN");
    }
    for (const QString& preferred : preferredLanguages) {
        QString preferredStorage;
        const QList<QStringView> preferredPieces = identifierPieces(preferred, preferredStorage);
        if (preferredPieces.isEmpty() || text::lowercased(preferredPieces.front()) != language) {
            continue;
        }
        // Each preferred language adds at most one region, its first two-character piece. For
        // candidate "de" and preferred "en-US", "de-AT", only "de-AT" is added.
        for (qsizetype i = 1; i < preferredPieces.size(); ++i) {
            if (hasCharacters(preferredPieces[i], 2)) {
                addRegion(preferredPieces[i]);
                break;
            }
        }
    }
    // An empty code would otherwise add a key ending in a bare hyphen.
    if (regionCode && !regionCode->isEmpty()) {
        addRegion(*regionCode);
    }
    for (const QString& common : commonLocaleIdentifiers()) {
        if (common.startsWith(prefix)) {
            keys.append(common);
        }
    }

    // Without a list the most specific key is taken unchecked. There is none when no source named
    // a region and the common identifiers lack the language; the caller then tries its next
    // candidate.
    if (!supported) {
        if (keys.isEmpty()) {
            return std::nullopt;
        }
        return keys.front();
    }
    // Maps the normalised spelling to the listed one, so "en_US" is found under "en-us" but
    // returned as written. The contains test lets the first of two equivalent spellings win, where
    // a plain insert would keep the last.
    QHash<QString, QString> byKey;
    for (const QString& identifier : *supported) {
        const QString key = normalizedKey(identifier);
        if (!byKey.contains(key)) {
            byKey.insert(key, identifier);
        }
    }
    // Walks the keys, not the supported list, so the more specific key wins wherever its
    // identifier is listed.
    for (const QString& key : keys) {
        if (const auto it = byKey.constFind(text::lowercased(key)); it != byKey.constEnd()) {
            return *it;
        }
    }
    // No key was listed, so another region of the language will do: "de-DE" with only "de_LU"
    // supported gives "de_LU". The separator in both prefixes keeps "fi" from matching "fil-PH".
    const QString underscored = language + u'_';
    for (const QString& identifier : *supported) {
        const QString lower = text::lowercased(identifier);
        if (lower.startsWith(prefix) || lower.startsWith(underscored)) {
            return identifier;
        }
    }
    return std::nullopt;
}

}  // namespace orbly
