/*
 * Checks how the preview panel turns a path into content, how its window shows that content, and
 * where the window is placed. Real files written to a temporary directory go through contentFor,
 * and one of them is then shown in a panel fed by a small source. The placement test needs neither
 * files nor a window, since it works on rectangles alone.
 */
#include "app/shelf/shelf_preview_panel.h"
#include "tests/support/temp_dir.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>

namespace orbly::test {
namespace {

namespace fs = std::filesystem;
using Kind = ShelfPreviewPanel::Content::Kind;

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

// A source backed by a plain list, which takes no keys and ignores the closing of the panel.
struct Files : ShelfPreviewSource {
    QStringList paths;
    int previewItemCount() const override { return static_cast<int>(paths.size()); }
    // An index outside the list gives no path, which is how the panel learns that there is nothing
    // to show.
    std::optional<QString> previewItemPath(int index) const override {
        return index >= 0 && index < paths.size() ? std::optional<QString>(paths[index]) : std::nullopt;
    }
    bool handlePreviewKey(const QKeyEvent&) override { return false; }
    void previewClosed() override {}
};

TEST(ShelfPreviewPanel, EachKindOfFileShowsItsOwnWay) {
    orbly::testing::TempDir dir;
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(q(dir.path() / "photo.png")));
    {
        QPdfWriter pdf(q(dir.path() / "paper.pdf"));
        QPainter painter(&pdf);
        painter.drawText(100, 100, QStringLiteral("page one"));
    }
    // More than the text limit: only its start is shown.
    std::ofstream(dir.path() / "notes.txt") << std::string(70 * 1024, 'a');
    // The temporary stream closes at the end of the statement, so the bytes are on disk by then.
    // The name holds tags on purpose, for the label check further down.
    std::ofstream(dir.path() / "<b>data<i>.bin", std::ios::binary) << std::string(2048, '\0');

    const auto photo = ShelfPreviewPanel::contentFor(q(dir.path() / "photo.png"));
    EXPECT_EQ(photo.kind, Kind::picture);
    EXPECT_EQ(photo.image.size(), QSize(300, 200));

    const auto paper = ShelfPreviewPanel::contentFor(q(dir.path() / "paper.pdf"));
    EXPECT_EQ(paper.kind, Kind::picture);
    EXPECT_FALSE(paper.image.isNull());

    const auto notes = ShelfPreviewPanel::contentFor(q(dir.path() / "notes.txt"));
    EXPECT_EQ(notes.kind, Kind::text);
    // Each character is one byte, so 71680 bytes would give 71680 characters if nothing were cut.
    EXPECT_EQ(notes.text.size(), ShelfPreviewPanel::textLimit);

    const auto data = ShelfPreviewPanel::contentFor(q(dir.path() / "<b>data<i>.bin"));
    EXPECT_EQ(data.kind, Kind::file);
    EXPECT_EQ(data.name, QStringLiteral("<b>data<i>.bin"));
    // 2048 bytes / 1024 = 2.
    EXPECT_EQ(data.size, QStringLiteral("2 KB"));
    EXPECT_FALSE(data.typeName.isEmpty());
    EXPECT_FALSE(data.image.isNull());

    // The window shows names as plain text.
    Files files;
    // Declared before the panel and so destroyed after it, as the panel is given only a pointer.
    files.paths = {q(dir.path() / "<b>data<i>.bin")};
    ShelfPreviewPanel panel;
    panel.setSource(&files);
    panel.setCurrentIndex(0);
    panel.present();
    ASSERT_NE(panel.window(), nullptr);
    EXPECT_EQ(panel.window()->windowTitle(), QStringLiteral("Preview"));
    bool sawName = false;
    // A QLabel guesses its format by default and would take the tags in this name for markup. The
    // flag makes sure the loop really met the label.
    for (const QLabel* label : panel.window()->findChildren<QLabel*>()) {
        if (label->text() == data.name) {
            sawName = true;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(sawName);
    // An index past the items shows nothing rather than failing.
    panel.setCurrentIndex(5);
    EXPECT_EQ(panel.content().kind, Kind::none);
}

// The window opens under the open panel (which stays above it), never behind it: centred
// below it, kept on the screen, shorter where the room below is short.
TEST(ShelfPreviewPanel, OpensBelowThePanelOnTheScreen) {
    struct Case {
        const char* what;
        QRect panel;
        QRect area;
        std::optional<QRect> place;
    };
    const QSize size(720, 540);
    // The window's left edge is the panel's centre less half of 720. QRect::center rounds down, so
    // 640 to 1279 gives 959 - 360 = 599. By the right edge 1599 - 360 = 1239 would run past 1920,
    // so x becomes 1920 - 720 = 1200. The top is 40 points below the panel: 194 + 40 = 234. A
    // 600-point screen leaves 600 - 234 = 366 of height; at 400 only 166 would be left, and there
    // is no place at all.
    const QList<Case> cases = {
        {"centred under the panel", {640, 0, 640, 194}, {0, 0, 1920, 1080}, QRect(599, 234, 720, 540)},
        {"a panel by the right edge", {1280, 0, 640, 194}, {0, 0, 1920, 1080}, QRect(1200, 234, 720, 540)},
        {"a second screen's panel", {2560, 0, 640, 194}, {1920, 0, 1920, 1080}, QRect(2519, 234, 720, 540)},
        {"a short screen: shorter", {192, 0, 640, 194}, {0, 0, 1024, 600}, QRect(151, 234, 720, 366)},
        {"no room below", {192, 0, 640, 194}, {0, 0, 1024, 400}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShelfPreviewPanel::placement(c.panel, c.area, size), c.place) << c.what;
    }
}

}  // namespace
}  // namespace orbly::test
