/*
 * Keeps typed settings in two layers, stored values above registered defaults, and turns them into
 * the type a caller asks for. A write is reduced to one of a few types by normalized, handed to
 * the backend's writeStored and then announced through changed; a read asks readStored first and
 * falls back to the defaults. The typed getters fetch through value and either coerce (bool,
 * integer, double, text) or demand the exact type (lists, maps, data, dates). The in-memory
 * backend can also swap its whole content, announcing the keys that differ under a type-strict
 * comparison.
 */
#include "kit/foundation/settings_store.h"

#include "kit/foundation/c_number.h"

#include <QMetaType>
#include <QVariantHash>

#include <algorithm>
#include <charconv>
#include <limits>
#include <cmath>

namespace orbly {
namespace {

bool isNumberType(int id) {
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Strict equality: a change of type is a change, so 200 and 200.0 and "200" differ.
bool sameValue(const QVariant& a, const QVariant& b) {
    // QVariant's own == converts between number types, so without this check 200 and 200.0 would
    // compare equal.
    if (a.typeId() != b.typeId()) {
        return false;
    }
    switch (a.typeId()) {
    case QMetaType::QVariantList: {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        // The sizes are compared first because this form of std::equal reads as many items from lb
        // as la has. Items go back through sameValue, so a type change deep inside a nested list
        // counts too.
        return la.size() == lb.size() && std::equal(la.begin(), la.end(), lb.begin(), sameValue);
    }
    case QMetaType::QVariantMap: {
        const QVariantMap ma = a.toMap();
        const QVariantMap mb = b.toMap();
        if (ma.size() != mb.size()) {
            return false;
        }
        // Keys are unique and the sizes are equal, so finding each key of ma in mb proves that the
        // key sets match; mb needs no pass of its own.
        for (auto it = ma.begin(); it != ma.end(); ++it) {
            const auto other = mb.constFind(it.key());
            if (other == mb.constEnd() || !sameValue(it.value(), other.value())) {
                return false;
            }
        }
        return true;
    }
    case QMetaType::Double: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        // NaN is unequal to itself under ==, so without the second test an unchanged NaN would
        // count as a change.
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    default:
        return a == b;
    }
}

}  // namespace

SettingsStore::SettingsStore(QObject* parent) : QObject(parent) {}

// Defaults get the same normalisation as written values, so getters meet the same types from both
// layers. A value that normalises to nothing is skipped, and an earlier default under its key
// stays. No change is signalled.
void SettingsStore::registerDefaults(const QVariantMap& defaults) {
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        const QVariant value = normalized(it.value());
        if (value.isValid()) {
            defaults_.insert(it.key(), value);
        }
    }
}

// A stored value hides the default even when it is false, 0 or an empty text.
QVariant SettingsStore::value(const QString& key) const {
    if (auto stored = readStored(key)) {
        return *stored;
    }
    return defaults_.value(key);
}

bool SettingsStore::hasStoredValue(const QString& key) const {
    return readStored(key).has_value();
}

std::optional<QVariant> SettingsStore::storedValue(const QString& key) const {
    return readStored(key);
}

bool SettingsStore::setValue(const QString& key, const QVariant& value) {
    // Tested before normalising because normalized answers invalid for an unsupported type as
    // well, and the two cases differ: this one removes the key and succeeds, the other is refused
    // and leaves the store as it was.
    if (!value.isValid() || value.isNull()) {
        remove(key);
        return true;
    }
    const QVariant stored = normalized(value);
    if (!stored.isValid()) {
        return false;
    }
    // Written before signalling, so that a directly connected slot reads the new value. The signal
    // goes out even if an equal value was stored already.
    writeStored(key, stored);
    notifyChanged({key});
    return true;
}

// Signals even when nothing was stored under the key. Afterwards the key reads as its registered
// default, if it has one.
void SettingsStore::remove(const QString& key) {
    removeStored(key);
    notifyChanged({key});
}

void SettingsStore::notifyChanged(const QStringList& keys) {
    if (!keys.isEmpty()) {
        emit changed(keys);
    }
}

// Works recursively on lists and maps, and one refused item refuses the whole container, so
// nothing is dropped silently from inside a value.
QVariant SettingsStore::normalized(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QVariant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return QVariant(qint64(value.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        // An unsigned value above 9223372036854775807 does not fit qint64 and becomes the nearest
        // double: 18446744073709551615 turns into about 1.8447e19, losing its last digits and its
        // integer type.
        if (n > qulonglong(std::numeric_limits<qint64>::max())) {
            return QVariant(double(n));
        }
        return QVariant(qint64(n));
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        // Files cannot carry NaN or the infinities; refusing here keeps every store alike.
        const double x = value.toDouble();
        return std::isfinite(x) ? QVariant(x) : QVariant();
    }
    case QMetaType::QString:
        return QVariant(value.toString());
    case QMetaType::QByteArray:
        return QVariant(value.toByteArray());
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        return date.isValid() ? QVariant(date.toUTC()) : QVariant();
    }
    case QMetaType::QStringList: {
        // Rebuilt as a QVariantList so that one list type is stored; arrayValue and sameValue
        // compare type ids and would tell a QStringList apart.
        QVariantList list;
        for (const QString& item : value.toStringList()) {
            list.append(item);
        }
        return QVariant(list);
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& item : value.toList()) {
            const QVariant normal = normalized(item);
            if (!normal.isValid()) {
                return {};
            }
            list.append(normal);
        }
        return QVariant(list);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        if (value.typeId() == QMetaType::QVariantHash) {
            const QVariantHash hash = value.toHash();
            for (auto it = hash.begin(); it != hash.end(); ++it) {
                map.insert(it.key(), it.value());
            }
        } else {
            map = value.toMap();
        }
        // The non-const begin detaches map from data it shares with the argument, so replacing
        // values in place leaves the caller's map alone.
        for (auto it = map.begin(); it != map.end(); ++it) {
            const QVariant normal = normalized(it.value());
            if (!normal.isValid()) {
                return {};
            }
            it.value() = normal;
        }
        return QVariant(map);
    }
    default:
        return {};
    }
}

bool SettingsStore::toBool(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    // Compared as a double, since going through an integer would turn 0.25 into 0 and so into
    // false.
    if (value.typeId() == QMetaType::Double) {
        return value.toDouble() != 0;
    }
    if (isNumberType(value.typeId())) {
        return value.toLongLong() != 0;
    }
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        if (text.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            return false;
        }
        return parseLeadingInt64(text.toStdString()).value_or(0) != 0;
    }
    return false;
}

std::int64_t SettingsStore::toInteger(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return saturatingInt64(value.toDouble());
    case QMetaType::QString:
        return parseLeadingInt64(value.toString().toStdString()).value_or(0);
    default:
        return isNumberType(value.typeId()) ? value.toLongLong() : 0;
    }
}

double SettingsStore::toDouble(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QMetaType::QString:
        return parseLeadingCDouble(value.toString().toStdString()).value_or(0.0);
    default:
        return isNumberType(value.typeId()) ? value.toDouble() : 0.0;
    }
}

std::optional<QString> SettingsStore::toText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
    {
        // The shortest text that reads back to the same number: 1.5, 200, 1e+20.
        char buffer[64];
        // The result's error code needs no check: the shortest form of a double takes at most 24
        // characters, as in -2.2250738585072014e-308, and the buffer holds 64. Unlike printf,
        // to_chars ignores the locale.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value.toDouble()).ptr;
        return QString::fromLatin1(buffer, int(end - buffer));
    }
    default:
        if (isNumberType(value.typeId())) {
            return QString::number(value.toLongLong());
        }
        return std::nullopt;
    }
}

bool SettingsStore::boolValue(const QString& key) const {
    return toBool(value(key));
}

std::int64_t SettingsStore::integerValue(const QString& key) const {
    return toInteger(value(key));
}

double SettingsStore::doubleValue(const QString& key) const {
    return toDouble(value(key));
}

std::optional<QString> SettingsStore::stringValue(const QString& key) const {
    return toText(value(key));
}

// Demands the exact type instead of letting toList convert. A missing key, whose QVariant is
// invalid, gives nothing, while a stored empty list gives an empty list.
std::optional<QVariantList> SettingsStore::arrayValue(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    return v.toList();
}

std::optional<QStringList> SettingsStore::stringArrayValue(const QString& key) const {
    const auto list = arrayValue(key);
    if (!list) {
        return std::nullopt;
    }
    QStringList texts;
    // One item of another type fails the whole call, so a caller does not get a shortened list. An
    // empty list passes and gives an empty result.
    for (const QVariant& item : *list) {
        if (item.typeId() != QMetaType::QString) {
            return std::nullopt;
        }
        texts.append(item.toString());
    }
    return texts;
}

std::optional<QVariantMap> SettingsStore::dictionaryValue(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return v.toMap();
}

std::optional<QByteArray> SettingsStore::dataValue(const QString& key) const {
    const QVariant v = value(key);
    // Without this check toByteArray would convert a text to its bytes and pass it off as data.
    if (v.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    return v.toByteArray();
}

std::optional<QDateTime> SettingsStore::dateValue(const QString& key) const {
    const QVariant v = value(key);
    // Keeps toDateTime from parsing a text that merely looks like a date.
    if (v.typeId() != QMetaType::QDateTime) {
        return std::nullopt;
    }
    return v.toDateTime();
}

MemorySettingsStore::MemorySettingsStore(QObject* parent) : SettingsStore(parent) {}

// Values that cannot be normalised are left out, so a key stored before and refused now counts as
// removed and is reported.
void MemorySettingsStore::replaceStoredValues(const QVariantMap& values) {
    QVariantMap normal;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QVariant v = normalized(it.value());
        if (v.isValid()) {
            normal.insert(it.key(), v);
        }
    }
    // The comparison needs the old values, so it runs before the assignment; the signal follows
    // the assignment, so slots read the new ones. Going from {a: 1, b: 2} to {a: 1, c: 3} reports
    // b and c.
    const QStringList keys = changedSettingsKeys(values_, normal);
    values_ = normal;
    notifyChanged(keys);
}

std::optional<QVariant> MemorySettingsStore::readStored(const QString& key) const {
    const auto it = values_.constFind(key);
    if (it == values_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void MemorySettingsStore::writeStored(const QString& key, const QVariant& value) {
    values_.insert(key, value);
}

void MemorySettingsStore::removeStored(const QString& key) {
    values_.remove(key);
}

// The first pass finds removed and altered keys, the second the added ones. A key of the second
// pass is absent from before, so no key is listed twice.
QStringList changedSettingsKeys(const QVariantMap& before, const QVariantMap& after) {
    QStringList keys;
    for (auto it = before.begin(); it != before.end(); ++it) {
        const auto other = after.constFind(it.key());
        if (other == after.constEnd() || !sameValue(it.value(), other.value())) {
            keys.append(it.key());
        }
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key())) {
            keys.append(it.key());
        }
    }
    // Each pass runs in key order, but their results are merely appended: {b: 1} to {a: 1}
    // collects b, then a.
    keys.sort();
    return keys;
}

}  // namespace orbly
