#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <optional>

namespace orbly {

// The app's typed settings: registered defaults below stored values, one change signal.
// Values keep their types: bool, integer (qint64), double, text (QString), list
// (QVariantList), dictionary (QVariantMap), data (QByteArray) and date (QDateTime, UTC).
// Backends keep the stored values; this class keeps the defaults and the coercions.
class SettingsStore : public QObject {
    Q_OBJECT
public:
    explicit SettingsStore(QObject* parent = nullptr);

    // Defaults lie below stored values; a later registration of a key replaces the
    // earlier one.
    void registerDefaults(const QVariantMap& defaults);
    QVariantMap registeredDefaults() const { return defaults_; }

    // The raw typed value: stored, else registered, else an invalid QVariant.
    QVariant value(const QString& key) const;
    // Whether the key has a stored value (registered defaults do not count).
    bool hasStoredValue(const QString& key) const;
    std::optional<QVariant> storedValue(const QString& key) const;

    // Stores the value after normalising its type (ints to qint64, float to double,
    // QStringList to a list of texts, QVariantHash to a map, dates to UTC). An invalid
    // or null value removes the key. A type the store cannot keep, or a non-finite double, is
    // refused: false.
    bool setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Writes what is stored through to its backing now, for a value that must survive a
    // crash that follows at once. False when that failed.
    virtual bool flush() = 0;

    // Getters with the coercions of the platform's defaults store.
    // bool: numbers are true when non-zero; texts "yes"/"true" (any case) are true,
    // "no"/"false" false, other texts by their leading integer; anything else false.
    bool boolValue(const QString& key) const;
    // integer: numbers truncate toward zero (saturating), bools give 0/1, texts their
    // leading integer ("12abc" → 12); anything else 0.
    std::int64_t integerValue(const QString& key) const;
    // double: numbers as they are, bools 0/1, texts their leading number in the C form.
    double doubleValue(const QString& key) const;
    // text: texts as they are and numbers in their plain form; nothing otherwise.
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QVariantList> arrayValue(const QString& key) const;
    // A list whose items are all texts; nothing when an item is not a text.
    std::optional<QStringList> stringArrayValue(const QString& key) const;
    std::optional<QVariantMap> dictionaryValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    std::optional<QDateTime> dateValue(const QString& key) const;

    // The types a store keeps, after normalisation; invalid when refused.
    static QVariant normalized(const QVariant& value);
    // The coercions of the getters on a raw value, for callers that hold one.
    static bool toBool(const QVariant& value);
    static std::int64_t toInteger(const QVariant& value);
    static double toDouble(const QVariant& value);
    static std::optional<QString> toText(const QVariant& value);

signals:
    // Once per write or removal in this process, and once per outside edit with the
    // keys whose stored values changed.
    void changed(const QStringList& keys);

protected:
    // Backends keep the stored values.
    virtual std::optional<QVariant> readStored(const QString& key) const = 0;
    virtual void writeStored(const QString& key, const QVariant& value) = 0;
    virtual void removeStored(const QString& key) = 0;

    // For backends that learn of outside edits.
    void notifyChanged(const QStringList& keys);

private:
    QVariantMap defaults_;
};

// A store in memory, for tests and for a process that must not persist anything.
class MemorySettingsStore : public SettingsStore {
    Q_OBJECT
public:
    explicit MemorySettingsStore(QObject* parent = nullptr);

    QVariantMap storedValues() const { return values_; }
    // Replaces the stored values as an outside edit would, signalling changed keys.
    void replaceStoredValues(const QVariantMap& values);
    // Nothing backs it: there is nothing to write.
    bool flush() override { return true; }

protected:
    std::optional<QVariant> readStored(const QString& key) const override;
    void writeStored(const QString& key, const QVariant& value) override;
    void removeStored(const QString& key) override;

private:
    QVariantMap values_;
};

// The keys whose values differ between two sets of stored values, sorted.
QStringList changedSettingsKeys(const QVariantMap& before, const QVariantMap& after);

}  // namespace orbly
