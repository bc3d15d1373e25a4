/*
 * Checks how clipboard contents are copied into a snapshot and put back. snapshotOf asks a reader
 * function for the bytes of each format it keeps and gives no snapshot once the total passes the
 * limit. The readers here are lambdas that record or size what is asked, and the last test takes
 * the same round trip through the fake clipboard.
 */
#include "platform/clipboard/system_clipboard.h"

#include <gtest/gtest.h>

namespace orbly::platform {
namespace {

using ClipboardTypes::snapshotOf;

TEST(ClipboardSnapshot, TakesTheOwnersFormatsInOrderWithoutTheProtocolsTargets) {
    QStringList asked;
    const auto read = [&](const QString& format) {
        asked.append(format);
        return format == u"text/html" ? QByteArray("<b>new</b>") : format.toUtf8();
    };
    // text/html is offered twice, but the snapshot holds it once, at its first place.
    // application/x-qt-image is left out and not read, like the protocol targets.
    const auto snapshot =
        snapshotOf({u"TARGETS"_qs, u"text/html"_qs, u"TIMESTAMP"_qs, u"image/png"_qs, u"application/x-qt-image"_qs,
                    u"MULTIPLE"_qs, u"text/html"_qs},
                   read);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->formats, (QList<std::pair<QString, QByteArray>>{{u"text/html"_qs, "<b>new</b>"},
                                                                         {u"image/png"_qs, "image/png"}}));
    // Protocol targets are never read.
    EXPECT_EQ(asked, (QStringList{u"text/html"_qs, u"image/png"_qs, u"text/html"_qs}));
}

TEST(ClipboardSnapshot, TheLimitHoldsForAllFormatsTogether) {
    // Format a has 6 bytes and b has 4. Their sum of 10 just fits a limit of 10 and is refused at
    // 9, though each alone would fit.
    const auto read = [](const QString& format) { return QByteArray(format == u"a" ? 6 : 4, 'x'); };
    EXPECT_TRUE(snapshotOf({u"a"_qs, u"b"_qs}, read, 10));
    EXPECT_FALSE(snapshotOf({u"a"_qs, u"b"_qs}, read, 9));
    // No formats at all is a valid, empty snapshot even with a limit of 0, not a failure.
    const auto empty = snapshotOf({}, read, 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->formats.isEmpty());
}

TEST(ClipboardSnapshot, TheFakeRestoresWithTheTransientMarker) {
    FakeSystemClipboard clipboard;
    clipboard.setContents({{u"public.utf8-plain-text"_qs}, u"alpha"_qs, std::nullopt, {{u"public.png"_qs, "png"}}, {}});
    const auto snapshot = clipboard.snapshot();
    ASSERT_TRUE(snapshot);
    clipboard.writeText(u"passing"_qs, false, true);
    EXPECT_TRUE(clipboard.types().contains(ClipboardTypes::transient));
    clipboard.restore(*snapshot);
    EXPECT_EQ(clipboard.string(), u"alpha"_qs);
    EXPECT_EQ(clipboard.data(u"public.png"), QByteArray("png"));
    EXPECT_TRUE(clipboard.types().contains(ClipboardTypes::transient));

    // The text's 5 bytes and the image's 3 make 8, one over this limit.
    clipboard.snapshotLimit = 7;
    EXPECT_FALSE(clipboard.snapshot());
}

}  // namespace
}  // namespace orbly::platform
