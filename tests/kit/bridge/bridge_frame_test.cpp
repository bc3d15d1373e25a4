/*
 * Feeds encoded frames to a BridgeFrameReader and checks what comes out of it. Bytes go in through
 * append, and next then answers with a message, with an empty optional while a frame is
 * incomplete, or with an error. frameOf builds the input, drain empties the reader, and
 * allocationOf looks at the memory behind its buffer. The tests cover split and joined chunks,
 * refused headers, the size limit, recovery after a bad payload, and the zeroing of bytes that are
 * no longer needed.
 */
#include "kit/bridge/bridge_codec.h"
#include "kit/bridge/bridge_frame.h"

#include "bridge_samples.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbly {
namespace {

namespace samples = bridge_samples;

// A failed encode marks the test as failed but does not stop it: the caller then goes on with an
// empty array.
QByteArray frameOf(const BridgeMessage& message) {
    auto frame = BridgeFrame::encode(message);
    EXPECT_TRUE(frame.has_value());
    return frame.value_or(QByteArray());
}

// Every message the reader gives until it has nothing more; fails the test on an error.
std::vector<BridgeMessage> drain(BridgeFrameReader& reader) {
    std::vector<BridgeMessage> messages;
    while (true) {
        auto next = reader.next();
        if (!next) {
            // Return instead of asking again: a refused header stays in the buffer and gives the
            // same error on the next call, so this loop would never end.
            ADD_FAILURE() << next.error().description().toStdString();
            return messages;
        }
        // Two layers: the outer result holds an error or a success, the inner optional tells
        // whether a whole frame was there.
        if (!next->has_value()) {
            return messages;
        }
        messages.push_back(std::move(**next));
    }
}

// The reader's whole allocation, spare capacity included.
QByteArray allocationOf(QByteArray buffer) {  // a copy shares the allocation
    // Reading through the data pointer does not detach. Calling data() on the shared array would,
    // and the new allocation would not carry over the spare bytes this helper is meant to show.
    const auto& pointer = buffer.data_ptr();
    const char* start = pointer.data() - pointer.freeSpaceAtBegin();
    // This constructor copies the bytes, so the result stays as it was when the reader changes its
    // buffer later.
    return QByteArray(start, pointer.constAllocatedCapacity());
}

TEST(BridgeFrameReader, FrameFedOneByteAtATimeArrivesWithItsLastByte) {
    const auto message = BridgeMessage::code(samples::code());
    const QByteArray frame = frameOf(message);
    BridgeFrameReader reader;
    // The bound leaves out the last byte. Every prefix is tried, including those that end inside
    // the 4-byte length.
    for (qsizetype i = 0; i + 1 < frame.size(); ++i) {
        reader.append(frame.mid(i, 1));
        const auto next = reader.next();
        ASSERT_TRUE(next.has_value());
        ASSERT_FALSE(next->has_value()) << "at byte " << i;
    }
    reader.append(frame.right(1));
    EXPECT_EQ(drain(reader), std::vector<BridgeMessage>{message});
    EXPECT_TRUE(reader.buffer().isEmpty());
}

TEST(BridgeFrameReader, TwoFramesInOneChunkComeOutInOrder) {
    const auto hello = BridgeMessage::hello(BridgeHello{QStringLiteral("parcelle"), std::nullopt, {}, std::nullopt});
    const auto code = BridgeMessage::code(samples::code());
    const auto link = BridgeMessage::link(samples::link());
    BridgeFrameReader reader;
    const QByteArray linkFrame = frameOf(link);
    // Ten bytes are the 4-byte length and the first 6 bytes of the payload, so the reader knows
    // the size of the third frame but must wait for the rest.
    reader.append(frameOf(hello) + frameOf(code) + linkFrame.left(10));
    EXPECT_EQ(drain(reader), (std::vector<BridgeMessage>{hello, code}));
    EXPECT_EQ(reader.buffer(), linkFrame.left(10));
    reader.append(linkFrame.mid(10));
    EXPECT_EQ(drain(reader), std::vector<BridgeMessage>{link});
}

TEST(BridgeFrameReader, BadHeadersAreRefusedAtOnceAndLeaveTheBuffer) {
    struct Case {
        const char* name;
        QByteArray bytes;
        BridgeError error;
    };
    // The lengths are big-endian: 00000801 is 8 * 256 + 1 = 2049, one more than the limit. Its
    // payload is absent, so the error has to come from the header alone. ffffffff must come out as
    // 4294967295, not as a negative number.
    const std::vector<Case> cases{
        {"length 0", QByteArray::fromHex("00000000"), BridgeError::emptyFrame()},
        {"length 2049 without its payload", QByteArray::fromHex("00000801"), BridgeError::frameTooLarge(2049)},
        {"largest length", QByteArray::fromHex("ffffffff") + "{}", BridgeError::frameTooLarge(4294967295)},
    };
    for (const auto& c : cases) {
        BridgeFrameReader reader;
        reader.append(c.bytes);
        const auto next = reader.next();
        ASSERT_FALSE(next.has_value()) << c.name;
        EXPECT_EQ(next.error(), c.error) << c.name;
        EXPECT_EQ(reader.buffer(), c.bytes) << c.name;
        // Asking again gives the same answer: the reader does not skip ahead by itself.
        EXPECT_EQ(reader.next().error(), c.error) << c.name;
    }
}

TEST(BridgeFrameReader, LargestFrameIsRead) {
    BridgeHello hello{QStringLiteral("parcelle"), QString(), {}, std::nullopt};
    // Size of the payload while the version is an empty string. The string is present, not
    // nullopt, so the bytes around its value are already counted and each 'v' added below costs
    // exactly one more.
    const qsizetype base = BridgeCodec::encode(BridgeMessage::hello(hello))->size();
    hello.appVersion = QString(2048 - base, QLatin1Char('v'));
    const QByteArray frame = frameOf(BridgeMessage::hello(hello));
    // 2048 bytes of payload plus the 4-byte length.
    ASSERT_EQ(frame.size(), 2052);
    BridgeFrameReader reader;
    reader.append(frame);
    EXPECT_EQ(drain(reader), std::vector<BridgeMessage>{BridgeMessage::hello(hello)});
}

// Unlike a refused header, a bad payload comes with a usable length, so the reader can tell where
// the next frame starts and drop just the bad one.
TEST(BridgeFrameReader, UndecodableFrameIsConsumedAndTheNextOneStillArrives) {
    const auto revoke = BridgeMessage::revoke(QString::fromLatin1(samples::kId));
    BridgeFrameReader reader;
    reader.append(samples::frame("not json at all") + samples::frame(R"({"v":1,"type":"nope"})") + frameOf(revoke));

    auto first = reader.next();
    ASSERT_FALSE(first.has_value());
    EXPECT_EQ(first.error(), BridgeError::invalidJSON());
    auto second = reader.next();
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), BridgeError::unknownType(QStringLiteral("nope")));
    // Both bad frames have left the buffer, and the good one is still there untouched.
    EXPECT_EQ(reader.buffer(), frameOf(revoke));
    EXPECT_EQ(drain(reader), std::vector<BridgeMessage>{revoke});
}

TEST(BridgeFrameReader, TakenFramesAndResetLeaveOnlyZerosBehind) {
    const QByteArray codeFrame = frameOf(BridgeMessage::code(samples::code()));
    // The other id makes these 60 bytes differ from the start of the taken frame, so leftovers of
    // that frame cannot pass for the partial one.
    const QByteArray partial = frameOf(BridgeMessage::code(samples::code(QString::fromLatin1(samples::kOtherId)))).left(60);
    BridgeFrameReader reader;
    reader.append(codeFrame + partial);
    ASSERT_EQ(drain(reader).size(), 1u);

    // The taken frame's bytes are gone from the allocation, not only from the visible
    // part: the partial frame moved to the front and zeros fill the rest of what was used.
    const QByteArray used = allocationOf(reader.buffer()).left(codeFrame.size() + partial.size());
    EXPECT_TRUE(used.startsWith(partial));
    // An exact count, not a minimum: if the taken frame had 200 bytes, used would hold 260, the
    // first 60 being the partial frame and the other 200 all zero.
    EXPECT_EQ(used.mid(partial.size()).count('\0'), codeFrame.size());

    // Address and capacity are noted before the reset, because afterwards the buffer is empty and
    // the old bytes can be reached only through this pointer.
    const char* start = reader.buffer().constData();
    const qsizetype capacity = reader.buffer().capacity();
    reader.reset();
    EXPECT_TRUE(reader.buffer().isEmpty());
    // The zeroed allocation is kept for the connection's next bytes, so it can be read.
    ASSERT_EQ(reader.buffer().constData(), start);
    EXPECT_EQ(QByteArray(start, capacity).count('\0'), capacity);
}

TEST(BridgeFrameReader, GrowingKeepsEveryByte) {
    BridgeFrameReader reader;
    QByteArray all;
    std::vector<BridgeMessage> sent;
    for (int i = 0; i < 12; ++i) {
        // A different letter for each frame, 'a' to 'l', so that lost, repeated or swapped bytes
        // show up in the comparison. 1500 characters keep a single frame below the limit while
        // twelve of them pass 18000 bytes.
        BridgeHello hello{QStringLiteral("parcelle"), QString(1500, QChar(u'a' + i)), {}, std::nullopt};
        sent.push_back(BridgeMessage::hello(hello));
        all += frameOf(sent.back());
    }
    reader.append(all);  // more than the reader's first allocation holds
    EXPECT_EQ(drain(reader), sent);
}

}  // namespace
}  // namespace orbly
