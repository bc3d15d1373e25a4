/*
 * Opens the real update windows and reads them back as widget trees, which needs a QApplication to
 * exist. The object under test holds one window at a time: window() gives the current one, a new
 * one replaces it, and a callback passed with each reports its closing. Texts from outside, such
 * as release notes and error messages, must show their tags as plain characters.
 */
#include "corvana/updates/update_windows.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Checks the format of each label on the way, so a label that could render markup fails the test
// whatever its text.
QStringList labels(QWidget* window) {
    QStringList texts;
    for (QLabel* label : window->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        texts << label->text();
    }
    return texts;
}

QPushButton* button(QWidget* window, const QString& text) {
    for (QPushButton* candidate : window->findChildren<QPushButton*>()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    return nullptr;
}

TEST(WidgetUpdateWindows, AnUpdateShowsItsNotesAsPlainTextAndOpensTheReleasePage) {
    QList<QUrl> opened;
    int closed = 0;
    // The opener is injected, so the click records the address instead of starting a browser.
    corvana::WidgetUpdateWindows windows([&](const QUrl& url) { opened << url; });
    const corvana::UpdateItem item{QStringLiteral("Orbly 2.1"), QStringLiteral("210"), QStringLiteral("2.1"), {},
                                   QUrl(QStringLiteral("https://corvana.app/orbly/releases/2.1")),
                                   QStringLiteral("<b>Faster</b> notch")};
    windows.showUpdateAvailable(QStringLiteral("Orbly"), item, [&] { ++closed; });
    QWidget* window = windows.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(labels(window), QStringList{QStringLiteral("Orbly 2.1 is available")});
    EXPECT_EQ(window->findChild<QPlainTextEdit*>()->toPlainText(), QStringLiteral("<b>Faster</b> notch"));
    ASSERT_NE(button(window, QStringLiteral("Later")), nullptr);
    QPushButton* open = button(window, QStringLiteral("Open Release Page"));
    ASSERT_NE(open, nullptr);
    open->click();
    EXPECT_EQ(opened, QList<QUrl>{item.releasePage});
    // The closed window waits for a deferred delete, which no event loop delivers here, so it is
    // flushed by hand before window() can be expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows.window(), nullptr);
    EXPECT_EQ(closed, 1);

    // Without a web page to open, only "Later".
    windows.showUpdateAvailable(QStringLiteral("Orbly"), corvana::UpdateItem{{}, QStringLiteral("210"), QStringLiteral("2.1"), {}, {}, {}}, {});
    EXPECT_EQ(button(windows.window(), QStringLiteral("Open Release Page")), nullptr);
}

TEST(WidgetUpdateWindows, UpToDateAndFailureSaySo) {
    corvana::WidgetUpdateWindows windows([](const QUrl&) {});
    int closed = 0;
    windows.showUpToDate(QStringLiteral("Orbly"), QStringLiteral("2.0"), [&] { ++closed; });
    EXPECT_EQ(labels(windows.window()), QStringList{QStringLiteral("Orbly 2.0 is up to date.")});
    // A second window replaces the first, which counts as closed.
    windows.showCheckFailed(QStringLiteral("<i>Host not found</i>"), [&] { ++closed; });
    // Only the first window's callback has run; the second window is still open.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(labels(windows.window()),
              (QStringList{QStringLiteral("Couldn't check for updates."), QStringLiteral("<i>Host not found</i>")}));
    // Wider than its title, which the window manager draws beside its buttons; the wrapping
    // labels alone would make it narrower.
    QWidget* failed = windows.window();
    // Lets pending show and layout events settle the width before it is measured.
    QCoreApplication::processEvents();
    EXPECT_GT(failed->width(), failed->fontMetrics().horizontalAdvance(failed->windowTitle()) + 100);
    EXPECT_GE(failed->width(), 360);
}

}  // namespace
