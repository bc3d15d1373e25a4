#include "tests/app/clipboard/clipboard_fixture.h"

#include "app/clipboard/clipboard_images.h"
#include "kit/foundation/serial_queue.h"

#include <QFile>
#include <QFont>
#include <QPainter>

#include <future>

namespace orbly::test {
namespace {

const QString kHelper = QStringLiteral(ORBLY_TEXT_RECOGNIZER);

QByteArray textPng(const QString& text) {
    QImage image(520, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A stand-in helper: a shell script written to the test's folder.
QString scriptHelper(const TempDir& dir, const std::string& name, const std::string& body) {
    const std::filesystem::path path = dir / name;
    writeBytes(path, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return QString::fromStdString(path.string());
}

bool mapsLibrary(const QByteArray& name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

// The helper program reads the image on its own thread, as the clipboard's queue does,
// and the caller never loads the recogniser's libraries.
TEST(ClipboardTextRecognition, TheHelperReadsAnImageOffTheCallersAddressSpace) {
    SerialQueue queue("recognition-test");
    std::promise<std::optional<QString>> read;
    queue.async([&] { read.set_value(runTextRecognizer(kHelper, textPng(QStringLiteral("Orbly 2026")))); });
    EXPECT_EQ(read.get_future().get(), QStringLiteral("Orbly 2026"));
    EXPECT_FALSE(mapsLibrary("libtesseract")) << "the recogniser is mapped into the caller";
    EXPECT_FALSE(mapsLibrary("libcurl")) << "the recogniser's network library is mapped into the caller";
}

// Every way a read can find nothing gives nothing, never a failed run's output, and the
// caller carries on (a helper that ignores its input must not take the caller down with
// a broken pipe).
TEST(ClipboardTextRecognition, NothingWhenThereIsNoTextOrTheHelperFails) {
    TempDir dir;
    struct Case {
        const char* name;
        QString helper;
        QByteArray bytes;
        std::optional<QString> expected;
    };
    const QByteArray blank = pngBytes(200, 80, Qt::white);
    const Case cases[] = {
        {"a blank image", kHelper, blank, std::nullopt},
        {"bytes that are no image", kHelper, "junk", std::nullopt},
        {"no bytes at all", kHelper, {}, std::nullopt},
        {"no helper installed", QString::fromStdString((dir / "missing").string()), blank, std::nullopt},
        {"a helper that fails after printing",
         scriptHelper(dir, "fails", "cat >/dev/null; printf 'half a line'; exit 4"), blank, std::nullopt},
        {"a helper that prints only blanks", scriptHelper(dir, "blank", "cat >/dev/null; printf ' \\n\\t\\n'"), blank,
         std::nullopt},
        {"a helper that ignores 8 MiB of input", scriptHelper(dir, "deaf", "printf ' seen \\n'"),
         QByteArray(8 << 20, 'x'), QStringLiteral("seen")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runTextRecognizer(c.helper, c.bytes), c.expected);
    }
}

}  // namespace
}  // namespace orbly::test
