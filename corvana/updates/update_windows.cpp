/*
 * Builds the small dialogs that tell the user how an update check ended: a newer version, nothing
 * newer, or a failure. Each public show method fills a dialog from makeDialog and hands it to
 * show, which replaces the window still open and keeps the new one in window_. The dialogs have no
 * parent and delete themselves on close, so window_ is a QPointer that turns null by itself. A
 * caller's closed callback hangs on that deletion, whatever caused it.
 */
#include "corvana/updates/update_windows.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvana {

namespace {

constexpr int kMinimumWidth = 360;
// With a title 300 pixels wide the minimum becomes 460; one of 100 gives 260, so kMinimumWidth
// wins.
constexpr int kTitleBarExtra = 160;

// Without the fixed format QLabel would guess, and text that looks like HTML would be rendered
// instead of shown as typed.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    return label;
}

QDialog* makeDialog(const QString& title) {
    auto* dialog = new QDialog();
    // Closing otherwise only hides a dialog: destroyed would not fire and the closed callback
    // would wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setObjectName(QStringLiteral("corvanaUpdateWindow"));
    // Wrapping labels ask for little width: wide enough for the title and the window
    // manager's buttons beside it, and for a sentence per line.
    dialog->setMinimumWidth(std::max(kMinimumWidth, dialog->fontMetrics().horizontalAdvance(title) + kTitleBarExtra));
    new QVBoxLayout(dialog);
    return dialog;
}

}  // namespace

WidgetUpdateWindows::WidgetUpdateWindows(std::function<void(const QUrl&)> openURL) : openURL_(std::move(openURL)) {
    if (!openURL_) {
        openURL_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    }
}

WidgetUpdateWindows::~WidgetUpdateWindows() {
    // Also runs the closed callback of a window still open, and keeps the button handler that
    // captures this from outliving it.
    delete window_.data();
}

void WidgetUpdateWindows::show(QWidget* window, std::function<void()> closed) {
    // One window at a time.
    delete window_.data();
    window_ = window;
    // The destroyed signal covers the user closing the window, a replacement and the destructor
    // alike, so closed runs once per window. On replacement the earlier window's callback runs
    // before the new one appears.
    QObject::connect(window, &QObject::destroyed, [closed = std::move(closed)] {
        if (closed) {
            closed();
        }
    });
    window->show();
    window->raise();
    window->activateWindow();
}

void WidgetUpdateWindows::showUpdateAvailable(const QString& appName, const UpdateItem& item,
                                              std::function<void()> closed) {
    const QString headline = appName + QLatin1Char(' ') + item.displayVersionString + QStringLiteral(" is available");
    QDialog* dialog = makeDialog(headline);
    dialog->layout()->addWidget(plainLabel(headline, dialog));
    if (!item.notes.isEmpty()) {
        auto* notes = new QPlainTextEdit(dialog);
        notes->setObjectName(QStringLiteral("notes"));
        notes->setReadOnly(true);
        notes->setPlainText(item.notes);
        dialog->layout()->addWidget(notes);
    }
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* later = buttons->addButton(QStringLiteral("Later"), QDialogButtonBox::RejectRole);
    QObject::connect(later, &QPushButton::clicked, dialog, &QDialog::close);
    if (item.releasePage.isValid()) {
        QPushButton* open = buttons->addButton(QStringLiteral("Open Release Page"), QDialogButtonBox::AcceptRole);
        open->setDefault(true);
        // The URL is copied because item may be gone by the time of the click.
        QObject::connect(open, &QPushButton::clicked, dialog, [this, dialog, url = item.releasePage] {
            openURL_(url);
            dialog->close();
        });
    }
    dialog->layout()->addWidget(buttons);
    show(dialog, std::move(closed));
}

void WidgetUpdateWindows::showUpToDate(const QString& appName, const QString& displayVersion,
                                       std::function<void()> closed) {
    QDialog* dialog = makeDialog(appName);
    dialog->layout()->addWidget(plainLabel(appName + QLatin1Char(' ') + displayVersion + QStringLiteral(" is up to date."), dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::close);
    dialog->layout()->addWidget(buttons);
    show(dialog, std::move(closed));
}

void WidgetUpdateWindows::showCheckFailed(const QString& reason, std::function<void()> closed) {
    QDialog* dialog = makeDialog(QStringLiteral("Couldn't check for updates."));
    dialog->layout()->addWidget(plainLabel(QStringLiteral("Couldn't check for updates."), dialog));
    dialog->layout()->addWidget(plainLabel(reason, dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::close);
    dialog->layout()->addWidget(buttons);
    show(dialog, std::move(closed));
}

}  // namespace corvana
