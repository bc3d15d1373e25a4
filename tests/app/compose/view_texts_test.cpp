#include <QDirIterator>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace orbly::test {
namespace {

// Every view the app compiles in names keys the Linux way (Ctrl, Alt, Shift, Super): none
// holds another system's key glyph, which reads as a key Linux keyboards do not label, or
// (the globe) draws as a missing glyph.
TEST(ViewTexts, NoViewWritesAKeyGlyphOfAnotherSystem) {
    const QStringList glyphs{QStringLiteral("⌘"), QStringLiteral("⌥"), QStringLiteral("⌃"), QStringLiteral("⇧"),
                             QStringLiteral("🌐")};
    QStringList offenders;
    int views = 0;
    for (const QString& root : {QStringLiteral(":/Orbly/App"), QStringLiteral(":/Corvana/UI")}) {
        QDirIterator files(root, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            ++views;
            const QString text = QString::fromUtf8(file.readAll());
            for (const QString& glyph : glyphs) {
                if (text.contains(glyph)) {
                    offenders << file.fileName() + QStringLiteral(": ") + glyph;
                }
            }
        }
    }
    EXPECT_GT(views, 100);
    EXPECT_EQ(offenders.join(u'\n').toStdString(), "");
}

}  // namespace
}  // namespace orbly::test
