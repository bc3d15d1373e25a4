#pragma once

#include "platform/input/input_error.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <optional>

namespace orbly::platform {

// What a drag in progress anywhere on the desktop carries. changeCount goes up each time
// a program starts a drag with data (a press and a plain move never change it), so a
// caller can tell a new drag since the pointer went down. types are the data's type names
// (MIME types such as "text/uri-list", and the X names "UTF8_STRING" and the like).
// Signals come on the main thread.
class DragPasteboard : public QObject {
    Q_OBJECT
public:
    explicit DragPasteboard(QObject* parent = nullptr);
    ~DragPasteboard() override;

    // Starting a running pasteboard changes nothing.
    virtual std::expected<void, InputError> start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    virtual std::int64_t changeCount() const = 0;
    // The display server's time (milliseconds, wrapping, as PointerMonitor::leftPressTime)
    // at which the latest drag began; 0 where the backend does not know it.
    virtual std::uint32_t changeTime() const { return 0; }
    // The current drag's types; nothing while the drag's source has yet to answer (ask
    // again, or wait for typesChanged). Empty when the source offers none.
    virtual std::optional<QStringList> types() = 0;

signals:
    // A new drag began (changeCount went up).
    void changed();
    // The types of the current drag became known.
    void typesChanged();
};

}  // namespace orbly::platform
