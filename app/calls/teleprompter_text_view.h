#pragma once

#include "kit/calls/teleprompter.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QTextLayout>
#include <QTransform>

#include <functional>
#include <memory>
#include <vector>

class QQuickWindow;

namespace orbly {

class TeleprompterController;

// Calls `onFrame` once per frame of the item's window while it lives, asking the window
// for the next frame each time: the teleprompter's display link. It follows the item to
// another window; without a window no frame comes.
class TeleprompterFrameLink final : public QObject {
    Q_OBJECT
public:
    TeleprompterFrameLink(QQuickItem* item, std::function<void()> onFrame);
    // No more frames, from now on (the link may go later).
    void stop();

private:
    void follow(QQuickWindow* window);

    QPointer<QQuickItem> item_;
    std::function<void()> onFrame_;
    QMetaObject::Connection frames_;
};

// The teleprompter's text: the script in large semibold white type, scrolled to a
// fractional word position, the words already read dimmed, optionally mirrored. It keeps
// no time of its own; its controller pushes script, scroll, highlight and mirroring, and
// every per-frame change touches only this item. Keys and clicks go to the controller.
class TeleprompterTextView : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QObject* controller READ controllerObject WRITE setControllerObject NOTIFY controllerChanged)
public:
    static constexpr double horizontalInset = 16;
    static constexpr double dimmedAlpha = 0.38;

    explicit TeleprompterTextView(QQuickItem* parent = nullptr);
    ~TeleprompterTextView() override;

    // Given a key and its modifiers, true when it was used.
    std::function<bool(const TeleprompterKey&, TeleprompterModifiers)> onKey;
    std::function<void()> onClick;

    void setScript(const TeleprompterScript& script, double fontSize);
    void scrollTo(double position);
    void highlight(qsizetype word);
    bool mirrored() const { return mirrored_; }
    void setMirrored(bool mirrored) { mirrored_ = mirrored; }
    void applyMirroring();

    // A running frame link over this item (see TeleprompterFrameLink).
    std::unique_ptr<TeleprompterFrameLink> makeFrameLink(std::function<void()> onFrame);

    // What is shown, for its owner and tests.
    const std::vector<double>& wordY() const { return wordY_; }
    double scrollOffset() const { return scrollOffset_; }
    double topInset() const;
    qsizetype highlighted() const { return highlighted_; }
    int recolourCount() const { return recolourCount_; }
    QTransform mirrorTransform() const { return mirrorTransform_; }
    double fontSize() const { return fontSize_; }
    QFont font() const;

    QObject* controllerObject() const;
    void setControllerObject(QObject* controller);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void controllerChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void layoutText();
    void layoutLines();
    void measureWords();

    QPointer<TeleprompterController> controller_;
    bool mirrored_ = false;
    TeleprompterScript script_;
    double fontSize_ = 30;
    QTextLayout layout_;
    double textHeight_ = 0;
    std::vector<double> wordY_;
    qsizetype highlighted_ = -1;
    int recolourCount_ = 0;
    double scrollOffset_ = 0;
    QTransform mirrorTransform_;
};

// The key and modifiers a Qt key press stands for in the teleprompter (Ctrl is Command).
TeleprompterKey teleprompterKey(int key, const QString& text);
TeleprompterModifiers teleprompterModifiers(Qt::KeyboardModifiers modifiers);

}  // namespace orbly
