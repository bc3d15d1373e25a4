/*
 * Turns a window's geometry changes into one settings string and back. attach connects the window
 * to a single-shot timer; the timer, a hide or a direct call leads to save, which skips a value
 * already stored. restore works without attach: it parses the string and checks it against the
 * present screens.
 */
#include "app/shell/window_frame_autosave.h"

#include "kit/foundation/settings_store.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWindow>

#include <utility>

namespace orbly {

WindowFrameAutosave::WindowFrameAutosave(SettingsStore& settings, QString name, QObject* parent)
    : QObject(parent), settings_(settings), name_(std::move(name)) {
    pending_.setSingleShot(true);
    pending_.setInterval(saveDelayMilliseconds);
    connect(&pending_, &QTimer::timeout, this, &WindowFrameAutosave::save);
}

QString WindowFrameAutosave::key(const QString& name) {
    return QStringLiteral("windowFrame.") + name;
}

std::optional<QRect> WindowFrameAutosave::savedFrame() const {
    const auto text = settings_.stringValue(key(name_));
    if (!text) {
        return std::nullopt;
    }
    // "10 20 800 600" gives an 800 by 600 frame at (10, 20); more or fewer than four parts count
    // as no saved frame.
    const QStringList parts = text->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4) {
        return std::nullopt;
    }
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    const QRect frame(values[0], values[1], values[2], values[3]);
    if (frame.width() <= 0 || frame.height() <= 0) {
        return std::nullopt;
    }
    return frame;
}

bool WindowFrameAutosave::restore(QWindow& window) const {
    const auto frame = savedFrame();
    if (!frame) {
        return false;
    }
    // A frame left on a display that is gone would open the window out of reach.
    bool onScreen = false;
    for (const QScreen* screen : QGuiApplication::screens()) {
        // At least 40 by 40 must show on a single screen. On one 1920 wide, a frame starting at x
        // = 1900 shows 20 and is refused.
        const QRect visible = screen->availableGeometry().intersected(*frame);
        onScreen = onScreen || (visible.width() >= 40 && visible.height() >= 40);
    }
    if (!onScreen) {
        return false;
    }
    const QSize size = frame->size().expandedTo(window.minimumSize());
    window.setGeometry(QRect(frame->topLeft(), size));
    return true;
}

void WindowFrameAutosave::attach(QWindow& window) {
    // Without this a window attached earlier would go on triggering saves, and attaching the same
    // one twice would double its connections.
    if (window_) {
        disconnect(window_, nullptr, this, nullptr);
    }
    window_ = &window;
    const auto changed = [this] {
        if (window_ && window_->isVisible()) {
            // Starting a running timer begins the wait anew, so a drag is written once, after its
            // last change. Changes made while hidden, such as restore before the show, start
            // nothing.
            pending_.start();
        }
    };
    connect(&window, &QWindow::xChanged, this, changed);
    connect(&window, &QWindow::yChanged, this, changed);
    connect(&window, &QWindow::widthChanged, this, changed);
    connect(&window, &QWindow::heightChanged, this, changed);
    connect(&window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            save();
        }
    });
}

void WindowFrameAutosave::save() {
    pending_.stop();
    if (!window_) {
        return;
    }
    const QRect frame = window_->geometry();
    if (frame.width() <= 0 || frame.height() <= 0) {
        return;
    }
    const QString text = QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
    if (settings_.stringValue(key(name_)) != text) {
        settings_.setValue(key(name_), text);
    }
}

void WindowFrameAutosave::forget() {
    pending_.stop();
    if (window_) {
        // Cut off before the key is removed, so a later hide cannot write the frame back.
        disconnect(window_, nullptr, this, nullptr);
        window_.clear();
    }
    settings_.remove(key(name_));
}

}  // namespace orbly
