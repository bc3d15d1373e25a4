#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;
class QWindow;

namespace orbly {

// What the preview window shows and whom it asks: the number of items, each item's file,
// the keys pressed in it and its closing.
class ShelfPreviewSource {
public:
    virtual ~ShelfPreviewSource() = default;
    virtual int previewItemCount() const = 0;
    // The file at the index; none outside 0 … count - 1.
    virtual std::optional<QString> previewItemPath(int index) const = 0;
    // A key pressed in the window; false leaves it to the window.
    virtual bool handlePreviewKey(const QKeyEvent& event) = 0;
    // The window was closed by the user or the window manager.
    virtual void previewClosed() = 0;
};

// The app's one preview window ("Preview"): a picture, a PDF's first page, the start of a
// text file, or the file's icon with its name, kind and size. It takes the keyboard when
// shown. Main thread only.
class ShelfPreviewPanel : public QObject {
    Q_OBJECT
public:
    // What one file shows.
    struct Content {
        enum class Kind { none, picture, text, file };
        Kind kind = Kind::none;
        QImage image;
        // The text of a text file, the first 64 KiB.
        QString text;
        // A file shown by its icon.
        QString name;
        QString typeName;
        QString size;
    };
    static constexpr qint64 textLimit = 64 * 1024;

    explicit ShelfPreviewPanel(QObject* parent = nullptr);
    ~ShelfPreviewPanel() override;

    // The data source and delegate; weak in spirit: a source clears itself when it goes.
    void setSource(ShelfPreviewSource* source);
    ShelfPreviewSource* source() const { return source_; }
    void reloadData();
    int currentIndex() const { return index_; }
    void setCurrentIndex(int index);
    bool isVisible() const;
    // Shown, raised and given the keyboard; a window not yet showing opens clear of the
    // avoided frame.
    void present();
    // The frame the window opens below (the open notch panel, which stays above other
    // windows): none leaves the place to the window manager.
    void setAvoidedFrame(std::function<std::optional<QRect>()> frame) { avoidedFrame_ = std::move(frame); }
    // Where a window of that size opens: centred under the avoided frame, a gap below it,
    // inside the screen's free area, made shorter when the room below is less than its
    // height. None when even a short window has no room there.
    static std::optional<QRect> placement(const QRect& avoided, const QRect& area, const QSize& size);
    // Hidden without telling the source.
    void orderOut();

    const Content& content() const { return content_; }
    QWidget* window() const;
    static Content contentFor(const QString& path);
    // The window is a preview panel's (the panel's keyboard asks when it lost the keyboard).
    static bool isPreviewWindow(const QWindow& window);

Q_SIGNALS:
    void currentIndexChanged();

private:
    class Window;
    void show(const Content& content);
    void keyPressed(QKeyEvent& event);
    void closedByUser();

    ShelfPreviewSource* source_ = nullptr;
    int index_ = 0;
    Content content_;
    Window* window_ = nullptr;
    std::function<std::optional<QRect>()> avoidedFrame_;
};

}  // namespace orbly
