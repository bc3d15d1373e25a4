/*
 * Shows one file at a time in a single top-level window that is made on first use and then kept.
 * An index goes to the source, which answers with a path; the path becomes a Content value, and
 * the window picks the page for its kind. Keys and user closes travel the other way, from the
 * window through the panel to the source. The source is a plain pointer that must be cleared
 * before it dangles, and without one the window is blank. Hiding through orderOut() tells the
 * source nothing.
 */
#include "app/shelf/shelf_preview_panel.h"

#include "app/shelf/thumbnailer.h"
#include "kit/foundation/icu_format.h"
#include "kit/foundation/l10n.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedLayout>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace orbly {

namespace {

// Pictures are rendered within these bounds, not to the window's own size.
constexpr QSize kPictureBounds(1200, 900);
constexpr QSize kIconSize(128, 128);
// Room between the panel and the window, enough for a window manager's title bar above
// the window's own top.
constexpr int kGapBelowPanel = 40;
constexpr int kShortestHeight = 200;

}  // namespace

// The widget behind the panel: three stacked pages whose order of insertion, picture 0, text 1 and
// file 2, is what show() relies on. It keeps a reference to the panel, which deletes it and so
// outlives it.
class ShelfPreviewPanel::Window : public QWidget {
public:
    explicit Window(ShelfPreviewPanel& panel) : panel_(panel) {
        setWindowTitle(L10n::string(QStringLiteral("Preview")));
        setObjectName(QStringLiteral("shelfPreview"));
        resize(720, 540);
        pages_ = new QStackedLayout(this);

        picture_ = new QLabel;
        picture_->setAlignment(Qt::AlignCenter);
        pages_->addWidget(picture_);

        text_ = new QPlainTextEdit;
        text_->setReadOnly(true);
        // Without focus the text view cannot swallow Space or the arrow keys, so they reach
        // keyPressEvent below.
        text_->setFocusPolicy(Qt::NoFocus);
        pages_->addWidget(text_);

        auto* file = new QWidget;
        auto* column = new QVBoxLayout(file);
        icon_ = new QLabel;
        icon_->setAlignment(Qt::AlignCenter);
        column->addStretch();
        column->addWidget(icon_);
        // The loop goes over the addresses of the members, so it both creates the labels and fixes
        // their order from top to bottom: name, kind, size.
        for (QLabel** label : {&name_, &typeName_, &size_}) {
            *label = new QLabel;
            // Names come from outside: never read as markup.
            (*label)->setTextFormat(Qt::PlainText);
            (*label)->setAlignment(Qt::AlignCenter);
            column->addWidget(*label);
        }
        column->addStretch();
        pages_->addWidget(file);
    }

    void show(const Content& content) {
        switch (content.kind) {
        case Content::Kind::picture:
            picture_->setPixmap(QPixmap::fromImage(content.image));
            pages_->setCurrentIndex(0);
            break;
        case Content::Kind::text:
            text_->setPlainText(content.text);
            pages_->setCurrentIndex(1);
            break;
        case Content::Kind::file:
        // An empty Content has a null image and empty strings, so for "none" this page is simply
        // blank and also wipes what was shown before.
        case Content::Kind::none:
            icon_->setPixmap(QPixmap::fromImage(content.image));
            name_->setText(content.name);
            typeName_->setText(content.typeName);
            size_->setText(content.size);
            pages_->setCurrentIndex(2);
            break;
        }
    }

protected:
    void keyPressEvent(QKeyEvent* event) override { panel_.keyPressed(*event); }
    // Only an accepted close is reported. hide() sends no close event, which keeps orderOut()
    // silent. Closing merely hides the widget, so the panel's pointer stays valid for the next
    // present().
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (event->isAccepted()) {
            panel_.closedByUser();
        }
    }

private:
    ShelfPreviewPanel& panel_;
    QStackedLayout* pages_ = nullptr;
    QLabel* picture_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* typeName_ = nullptr;
    QLabel* size_ = nullptr;
};

ShelfPreviewPanel::ShelfPreviewPanel(QObject* parent) : QObject(parent) {}

// The window has no parent widget, so the panel must delete it; deleting null is harmless when it
// was never made.
ShelfPreviewPanel::~ShelfPreviewPanel() { delete window_; }

QWidget* ShelfPreviewPanel::window() const { return window_; }

void ShelfPreviewPanel::setSource(ShelfPreviewSource* source) { source_ = source; }

bool ShelfPreviewPanel::isVisible() const { return window_ && window_->isVisible(); }

void ShelfPreviewPanel::reloadData() { setCurrentIndex(index_); }

// The index is stored as given, even when the source has no file there; the content is then empty.
// The signal goes out even for an unchanged index, so reloadData() raises it as well.
void ShelfPreviewPanel::setCurrentIndex(int index) {
    index_ = index;
    const std::optional<QString> path = source_ ? source_->previewItemPath(index) : std::nullopt;
    show(path ? contentFor(*path) : Content{});
    Q_EMIT currentIndexChanged();
}

void ShelfPreviewPanel::show(const Content& content) {
    content_ = content;
    if (!window_) {
        window_ = new Window(*this);
    }
    window_->show(content_);
}

// The handle alone would match any window of the app, so the widget's type is checked too. A
// widget without a native window has a null handle and cannot match.
bool ShelfPreviewPanel::isPreviewWindow(const QWindow& window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == &window && dynamic_cast<Window*>(widget)) {
            return true;
        }
    }
    return false;
}

// QRect::bottom() and right() are the last pixel inside, hence each + 1. Take an avoided frame at
// (800, 0) of 320 by 200, a 1920 by 1080 area and a 720 by 540 window: top is 199 + 1 + 40 = 240,
// left is 959 - 360 = 599, and the size stays. With an area only 400 high, 160 pixels remain, less
// than 200, so there is no place.
std::optional<QRect> ShelfPreviewPanel::placement(const QRect& avoided, const QRect& area, const QSize& size) {
    const int top = std::max(area.top(), avoided.bottom() + 1 + kGapBelowPanel);
    const int height = std::min(size.height(), area.bottom() + 1 - top);
    if (height < kShortestHeight) {
        return std::nullopt;
    }
    const int width = std::min(size.width(), area.width());
    const int left = std::clamp(avoided.center().x() - width / 2, area.left(), area.right() + 1 - width);
    return QRect(left, top, width, height);
}

void ShelfPreviewPanel::present() {
    if (!window_) {
        window_ = new Window(*this);
        window_->show(content_);
    }
    // Only a hidden window is placed, so one the user has moved stays put. If no frame or no room
    // is found, its geometry is left alone.
    if (!window_->isVisible() && avoidedFrame_) {
        if (const std::optional<QRect> avoided = avoidedFrame_()) {
            QScreen* screen = QGuiApplication::screenAt(avoided->center());
            screen = screen ? screen : QGuiApplication::primaryScreen();
            if (const auto place = screen ? placement(*avoided, screen->availableGeometry(), window_->size())
                                          : std::nullopt) {
                window_->setGeometry(*place);
            }
        }
    }
    // Window::show(const Content&) hides the inherited show(), so the base class has to be named.
    window_->QWidget::show();
    window_->raise();
    window_->activateWindow();
}

void ShelfPreviewPanel::orderOut() {
    if (window_) {
        window_->hide();
    }
}

void ShelfPreviewPanel::keyPressed(QKeyEvent& event) {
    if (source_ && source_->handlePreviewKey(event)) {
        event.accept();
        return;
    }
    event.ignore();
}

void ShelfPreviewPanel::closedByUser() {
    if (source_) {
        source_->previewClosed();
    }
}

ShelfPreviewPanel::Content ShelfPreviewPanel::contentFor(const QString& path) {
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(path);
    const QFileInfo info(path);
    Content content;
    // Pictures are tried before text because a type can be both, as SVG is where Qt can read it. A
    // failed render or open falls through to the next form and ends at the icon.
    if (info.isFile()) {
        QImageReader reader(path);
        const bool picture = reader.canRead();
        if (picture || type.inherits(QStringLiteral("application/pdf"))) {
            content.image = Thumbnailer::renderFile(path, kPictureBounds);
            if (!content.image.isNull()) {
                content.kind = Content::Kind::picture;
                return content;
            }
        }
        if (type.inherits(QStringLiteral("text/plain"))) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                // At most 65536 bytes are read, so the cut can fall inside a multi-byte character;
                // the decoder keeps such a tail back instead of adding it to the text.
                QStringDecoder decoder(QStringDecoder::Utf8);
                content.text = decoder(file.read(textLimit));
                content.kind = Content::Kind::text;
                return content;
            }
        }
    }
    content.kind = Content::Kind::file;
    content.image = Thumbnailer::fileIcon(path, kIconSize);
    content.name = info.fileName();
    content.typeName = type.comment();
    // A folder has no size of its own to show, so that label stays empty.
    if (info.isFile()) {
        content.size = IcuFormat::fileByteCount(info.size(), L10n::bundle()->locale());
    }
    return content;
}

}  // namespace orbly
