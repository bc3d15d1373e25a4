/*
 * Exercises the settings store through its in-memory form: registered defaults under stored
 * values, typed reads that coerce what was stored, and the changed signal. Values go in through
 * setValue() or, for edits from outside, replaceStoredValues(), and come back through getters that
 * convert on reading. A QSignalSpy records which keys each change announces, and it is attached
 * after the setup calls so that only the steps under test are counted.
 */
#include "kit/foundation/settings_store.h"

#include <QPointF>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orbly {
namespace {

TEST(SettingsStore, RegisteredDefaultsLieBelowStoredValues) {
    MemorySettingsStore store;
    store.registerDefaults({{QStringLiteral("hoverDelay"), 0.2}});
    QSignalSpy spy(&store, &SettingsStore::changed);

    EXPECT_EQ(store.doubleValue(QStringLiteral("hoverDelay")), 0.2);
    // A default answers reads but does not count as stored, which is how callers can tell the two
    // apart.
    EXPECT_FALSE(store.hasStoredValue(QStringLiteral("hoverDelay")));

    store.setValue(QStringLiteral("hoverDelay"), 0.5);
    EXPECT_TRUE(store.hasStoredValue(QStringLiteral("hoverDelay")));
    EXPECT_EQ(store.doubleValue(QStringLiteral("hoverDelay")), 0.5);

    // Removing drops only the stored 0.5, so the registered 0.2 shows through again.
    store.remove(QStringLiteral("hoverDelay"));
    EXPECT_EQ(store.doubleValue(QStringLiteral("hoverDelay")), 0.2);
    // One signal for setValue() and one for remove(). The assertion also protects the at(0) below
    // from an empty spy.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toStringList(), QStringList{QStringLiteral("hoverDelay")});
}

TEST(SettingsStore, KeepsTypesAndCoercesLikeTheDefaultsStore) {
    MemorySettingsStore store;
    store.setValue(QStringLiteral("int"), 200);
    store.setValue(QStringLiteral("text"), QStringLiteral("200"));
    store.setValue(QStringLiteral("flag"), true);
    store.setValue(QStringLiteral("double"), 2.9);
    store.setValue(QStringLiteral("loose"), QStringLiteral(" 12abc"));
    store.setValue(QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")});

    // An int goes in and a 64-bit integer comes out; text and booleans keep their own type, so
    // "200" is not turned into a number.
    EXPECT_EQ(store.value(QStringLiteral("int")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(store.value(QStringLiteral("text")).typeId(), QMetaType::QString);
    EXPECT_EQ(store.value(QStringLiteral("flag")).typeId(), QMetaType::Bool);

    // Reading converts without touching the stored value. 2.9 as an integer is cut to 2, and "
    // 12abc" skips the blank and reads digits up to the a, giving 12. A list has no scalar reading
    // and answers like a missing key.
    const struct {
        const char* key;
        bool asBool;
        std::int64_t asInteger;
        double asDouble;
        std::optional<QString> asText;
    } cases[] = {
        {"int", true, 200, 200.0, QStringLiteral("200")},
        {"text", true, 200, 200.0, QStringLiteral("200")},
        {"flag", true, 1, 1.0, QStringLiteral("1")},
        {"double", true, 2, 2.9, QStringLiteral("2.9")},
        {"loose", true, 12, 12.0, QStringLiteral(" 12abc")},
        {"list", false, 0, 0.0, std::nullopt},
        {"missing", false, 0, 0.0, std::nullopt},
    };
    for (const auto& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(store.boolValue(key), c.asBool) << c.key;
        EXPECT_EQ(store.integerValue(key), c.asInteger) << c.key;
        EXPECT_EQ(store.doubleValue(key), c.asDouble) << c.key;
        EXPECT_EQ(store.stringValue(key), c.asText) << c.key;
    }
    EXPECT_EQ(store.stringArrayValue(QStringLiteral("list")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Text is not wrapped into a list of one: the result is empty rather than {"200"}.
    EXPECT_FALSE(store.stringArrayValue(QStringLiteral("text")).has_value());
}

TEST(SettingsStore, TextBooleansAndRefusedTypes) {
    MemorySettingsStore store;
    // Letter case does not matter for the words. "2x" counts as true through its leading number,
    // and "maybe", neither a known word nor a number, as false.
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"YES", true}, {"true", true}, {"no", false}, {"FALSE", false},
                 {"1", true},   {"0", false},   {"2x", true},  {"maybe", false}};
    for (const auto& c : cases) {
        store.setValue(QStringLiteral("b"), QString::fromLatin1(c.text));
        EXPECT_EQ(store.boolValue(QStringLiteral("b")), c.expected) << c.text;
    }
    // An unsupported type is reported by the return value and leaves nothing stored under the key.
    EXPECT_FALSE(store.setValue(QStringLiteral("point"), QVariant::fromValue(QPointF(1, 2))));
    EXPECT_FALSE(store.hasStoredValue(QStringLiteral("point")));
    // Storing nothing removes.
    store.setValue(QStringLiteral("b"), QVariant());
    EXPECT_FALSE(store.hasStoredValue(QStringLiteral("b")));
}

TEST(SettingsStore, OutsideEditsSignalOnlyChangedKeys) {
    MemorySettingsStore store;
    store.setValue(QStringLiteral("a"), 1);
    store.setValue(QStringLiteral("b"), QStringLiteral("x"));
    store.setValue(QStringLiteral("c"), 1);
    QSignalSpy spy(&store, &SettingsStore::changed);

    // b unchanged, a changes type only, c removed, d added.
    store.replaceStoredValues({{QStringLiteral("a"), 1.0},
                               {QStringLiteral("b"), QStringLiteral("x")},
                               {QStringLiteral("d"), false}});
    // The whole replacement is announced once, with all affected keys in a single list, not once
    // for each key.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toStringList(),
              (QStringList{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}));

    // Writing back exactly what is stored leaves no difference to report.
    store.replaceStoredValues(store.storedValues());
    EXPECT_EQ(spy.count(), 1) << "an edit that changes nothing signals nothing";
}

}  // namespace
}  // namespace orbly
