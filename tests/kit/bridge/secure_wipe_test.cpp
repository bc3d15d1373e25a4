/*
 * Checks that wiping a byte array, string, std::string or JSON value overwrites the memory behind
 * it, and how SecretString shares a value between copies. The tests note the address and capacity
 * of a buffer before the wipe and read the same memory afterwards, which works because the wipe
 * zeroes the buffer without freeing it. Buffers that are shared or static must stay as they are,
 * since other holders still read them.
 */
#include "kit/bridge/secret_string.h"
#include "kit/bridge/secure_wipe.h"

#include <gtest/gtest.h>

#include <QDebug>

#include <string>

namespace orbly {
namespace {

// Counts elements equal to T's zero value. The caller must make sure that the whole range is still
// allocated.
template <class T>
qsizetype zeroCount(const T* data, qsizetype size) {
    qsizetype zeros = 0;
    for (qsizetype i = 0; i < size; ++i) {
        zeros += data[i] == T{} ? 1 : 0;
    }
    return zeros;
}

TEST(SecureWipe, ZeroesTheWholeAllocationOfASoleOwner) {
    // Cutting text off the front leaves it before the new start, inside the allocation.
    QByteArray bytes = QByteArray("prefix-") + QByteArray("123456-secret-tail");
    bytes.remove(0, 7);
    // Removes "-tail", whose bytes stay in the allocation behind the new end, just as "prefix-"
    // stays in front of the start.
    bytes.chop(5);
    ASSERT_EQ(bytes, "123456-secret");
    // Bound by reference on purpose: a copy of the pointer would count as a second owner, and
    // zeroInPlace would then refuse.
    const auto& pointer = bytes.data_ptr();
    const char* start = pointer.data() - pointer.freeSpaceAtBegin();
    const qsizetype capacity = pointer.constAllocatedCapacity();
    // Without free space at the front, the check below would not cover the bytes cut off there.
    ASSERT_GT(pointer.freeSpaceAtBegin(), 0);

    EXPECT_TRUE(secure::zeroInPlace(bytes));
    EXPECT_EQ(zeroCount(start, capacity), capacity);
    EXPECT_EQ(bytes.size(), 13);  // zeroed in place, still the same value's buffer
}

TEST(SecureWipe, ZeroesAStringAndLeavesSharedAndStaticTextAlone) {
    QString text = QString::fromUtf8("7Q4ZK9");
    const QChar* data = text.constData();
    EXPECT_TRUE(secure::zeroInPlace(text));
    EXPECT_EQ(zeroCount(reinterpret_cast<const char16_t*>(data), text.size()), text.size());

    QString owner = QString::fromUtf8("7Q4ZK9");
    QString copy = owner;
    // Zeroing a shared buffer would also destroy the owner's text, so the call returns false.
    // wipe() then merely lets go of the buffer.
    EXPECT_FALSE(secure::zeroInPlace(copy));
    secure::wipe(copy);
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(owner, QStringLiteral("7Q4ZK9"));  // the other holder keeps its value

    QString literal = QStringLiteral("7Q4ZK9");
    // The characters of a QStringLiteral are static data of the program, which must not be written
    // to.
    EXPECT_FALSE(secure::zeroInPlace(literal));
    EXPECT_EQ(literal, QStringLiteral("7Q4ZK9"));

    QString null;
    EXPECT_FALSE(secure::zeroInPlace(null));
}

TEST(SecureWipe, StdStringsAreZeroedAcrossTheirCapacity) {
    // The short text fits the buffer that common libraries keep inside the string object, while
    // the long one needs a heap block.
    for (const std::string& initial : {std::string("7Q4ZK9"), std::string(100, 'x') + "7Q4ZK9"}) {
        std::string text = initial;
        text.resize(3);  // the rest of the old text stays in the capacity
        const char* data = text.data();
        const auto capacity = static_cast<qsizetype>(text.capacity());
        secure::wipe(text);
        EXPECT_TRUE(text.empty());
        // An unchanged address shows that the wipe did not reallocate, so reading through the old
        // pointer below is valid.
        EXPECT_EQ(text.data(), data);
        EXPECT_EQ(zeroCount(data, capacity), capacity);
    }
}

TEST(SecureWipe, JsonStringsAreZeroedWhereverTheyAre) {
    nlohmann::json value = {{"code", "7Q4ZK9"}, {"list", {"a-long-secret-text-beyond-small-buffers", 3}}, {"n", 1}};
    // Taken by reference, because a copy would have a buffer of its own and say nothing about the
    // one inside the JSON value.
    std::string& code = value["code"].get_ref<std::string&>();
    const char* codeData = code.data();
    const auto codeCapacity = static_cast<qsizetype>(code.capacity());
    secure::wipeStrings(value);
    EXPECT_EQ(zeroCount(codeData, codeCapacity), codeCapacity);
    // Strings nested in a list are reached too and end up empty, while numbers keep their values.
    EXPECT_EQ(value["list"][0], "");
    EXPECT_EQ(value["list"][1], 3);
    EXPECT_EQ(value["n"], 1);
}

TEST(SecretString, CopiesShareTheValueUntilEachLetsGo) {
    SecretString original(QString::fromUtf8("7Q4ZK9"));
    SecretString copy = original;
    original.wipe();  // not the last holder: the copy keeps the code
    EXPECT_TRUE(original.isEmpty());
    EXPECT_EQ(copy, "7Q4ZK9");

    SecretString assigned;
    assigned = copy;
    // The new value replaces just this holder's share; copy still holds the old text.
    assigned = SecretString("ABCD");
    EXPECT_EQ(assigned, "ABCD");
    EXPECT_EQ(copy, "7Q4ZK9");
    SecretString moved = std::move(copy);
    EXPECT_EQ(moved, QStringLiteral("7Q4ZK9"));
}

TEST(SecretString, DebugFormIsRedacted) {
    QString logged;
    // The temporary QDebug is destroyed at the end of the statement, which completes the text. It
    // also appends a space, hence the trimming.
    QDebug(&logged) << SecretString("7Q4ZK9");
    EXPECT_EQ(logged.trimmed(), QStringLiteral("<redacted>"));
}

}  // namespace
}  // namespace orbly
