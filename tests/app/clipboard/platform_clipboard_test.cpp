/*
 * Checks the translation between the MIME formats of the desktop clipboard and the type
 * identifiers that the clipboard policy works with. One table goes from offered formats to
 * identifiers. The other tests go the opposite way, building the data for a write and parsing it
 * again with the readers' own functions, and check which URL lists count as files.
 */
#include "platform/clipboard/system_clipboard.h"

#include "kit/clipboard/clipboard_policy.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace orbly::test {
namespace {

namespace UTI = ClipboardPolicy::UTI;
using namespace platform::ClipboardTypes;

TEST(ClipboardTypes, MimeFormatsBecomeTypeIdentifiers) {
    // The map goes from an offered format to its bytes. It hands its keys out in sorted order, so
    // that is the order in which the formats are offered.
    struct Case {
        const char* name;
        std::map<QString, QByteArray> formats;
        QStringList types;
    };
    // Two text formats give one identifier, not two. In a URI list the comment line is skipped and
    // the scheme decides: file, web and mail links count, ftp gives nothing. The password manager
    // hint conceals only when its value is "secret".
    const Case cases[] = {
        {"text", {{"UTF8_STRING", "x"}, {"text/plain;charset=utf-8", "x"}}, {UTI::utf8PlainText.toString()}},
        {"file URLs", {{"text/uri-list", "file:///tmp/a\r\n"}}, {UTI::fileURL.toString()}},
        {"a web link", {{"text/uri-list", "# comment\r\nhttps://example.org\r\n"}}, {UTI::url.toString()}},
        {"a mail link", {{"text/uri-list", "mailto:someone@example.org\r\n"}}, {UTI::url.toString()}},
        {"other schemes are neither", {{"text/uri-list", "ftp://example.org\r\n"}}, {}},
        {"the file manager's list", {{"x-special/gnome-copied-files", "copy\nfile:///tmp/a"}}, {UTI::fileURL.toString()}},
        {"images", {{"image/png", "p"}, {"image/jpeg", "j"}, {"application/x-qt-image", "q"}},
         {UTI::png.toString(), UTI::jpeg.toString()}},
        {"TIFF images", {{"image/tiff", "t"}}, {UTI::tiff.toString()}},
        {"password manager hint", {{"text/plain", "pw"}, {"x-kde-passwordManagerHint", "secret"}},
         {UTI::utf8PlainText.toString(), QStringLiteral("org.nspasteboard.ConcealedType")}},
        {"a hint that is not secret", {{"x-kde-passwordManagerHint", "public"}}, {}},
        {"nspasteboard names pass", {{"org.nspasteboard.TransientType", ""}}, {QStringLiteral("org.nspasteboard.TransientType")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList formats;
        for (const auto& [format, bytes] : c.formats) {
            formats.append(format);
        }
        // The bytes are fetched on demand. at() throws for a format that was not offered, so
        // asking for one fails the test.
        QStringList types = identifiers(formats, [&](const QString& format) { return c.formats.at(format); });
        QStringList expected = c.types;
        // Both sides are sorted because the order of the identifiers is not part of what is
        // checked here.
        types.sort();
        expected.sort();
        EXPECT_EQ(types, expected);
    }
}

TEST(ClipboardTypes, WritesCarryTheMarkersTheirReadersLookFor) {
    std::unique_ptr<QMimeData> secret(mimeForText(QStringLiteral("pw"), true));
    EXPECT_EQ(secret->text(), QStringLiteral("pw"));
    EXPECT_TRUE(secret->hasFormat(QStringLiteral("org.nspasteboard.ConcealedType")));
    EXPECT_EQ(secret->data(QStringLiteral("x-kde-passwordManagerHint")), "secret");
    // The space in the path has to survive the encoding and the parsing in both file formats.
    std::unique_ptr<QMimeData> files(mimeForFiles({QStringLiteral("/tmp/a b")}));
    EXPECT_EQ(parseURIList(files->data(QStringLiteral("text/uri-list"))),
              QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a b"))});
    EXPECT_EQ(parseGnomeFiles(files->data(QStringLiteral("x-special/gnome-copied-files"))),
              QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/a b"))});
    std::unique_ptr<QMimeData> link(mimeForURL(QStringLiteral("https://example.org")));
    EXPECT_EQ(link->text(), QStringLiteral("https://example.org"));
    EXPECT_EQ(parseURIList(link->data(QStringLiteral("text/uri-list"))), QList<QUrl>{QUrl("https://example.org")});
}

TEST(ClipboardTypes, UrlsFromObjectsTakesOnlyAllFileLists) {
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/x"));
    EXPECT_EQ(platform::urlsFromObjects(QList<QUrl>{file}), QList<QUrl>{file});
    // One web link makes the whole list count as no files; it is not merely left out.
    EXPECT_TRUE(platform::urlsFromObjects(QList<QUrl>{file, QUrl("https://e.org")}).isEmpty());
    EXPECT_TRUE(platform::urlsFromObjects(std::nullopt).isEmpty());
}

}  // namespace
}  // namespace orbly::test
