#pragma once

#include "platform/input/drag_pasteboard.h"

#include <QByteArray>

#include <xcb/xcb.h>

#include <memory>

namespace orbly::platform {

class X11Connection;

// The drag pasteboard of X11 drag and drop (XDND). A source starts a drag by taking the
// selection "XdndSelection"; XFIXES tells every owner change without polling. The types
// come from the source window's "XdndTypeList" (which sources set with more than three
// types, sometimes just after taking the selection, so it is read again when asked), or
// else from asking the source for the selection's "TARGETS", an answer that comes later
// and that some toolkits never give. A source with three types or fewer names them only
// in the "XdndEnter" message it sends the window under the pointer: when that is one of
// the app's own windows (the notch), the message is read from the toolkit's connection.
class X11DragPasteboard final : public DragPasteboard {
    Q_OBJECT
public:
    // An empty name means $DISPLAY.
    explicit X11DragPasteboard(QByteArray displayName = {}, QObject* parent = nullptr);
    ~X11DragPasteboard() override;

    std::expected<void, InputError> start() override;
    void stop() override;
    bool isRunning() const override { return connection_ != nullptr; }
    std::int64_t changeCount() const override { return changeCount_; }
    std::uint32_t changeTime() const override { return changeTime_; }
    std::optional<QStringList> types() override;

    // An XDND message that came to one of the app's windows: an "XdndEnter" names the
    // drag's types; "XdndLeave" and "XdndDrop" end what it told. Other messages are not
    // ours. Called by the filter on the toolkit's connection (started with this
    // pasteboard when the toolkit runs on the same X display).
    void handleClientMessage(const xcb_client_message_event_t& message);
    // Turns the move or link an "XdndPosition" asks for into a copy, the one action the
    // app's drop targets take from another program.
    void offerCopy(xcb_client_message_event_t& message);

private:
    class MessageFilter;
    struct Entered {
        xcb_window_t source = 0;
        QStringList types;
    };

    void handleEvent(const xcb_generic_event_t& event);
    void ownerChanged(xcb_window_t owner, xcb_timestamp_t time);
    void targetsArrived(const xcb_selection_notify_event_t& notify);
    void learnTypes(const QStringList& list);
    void announceTypes();
    QStringList typeList(xcb_window_t owner);
    QStringList atomNames(const xcb_get_property_reply_t* reply);

    QByteArray displayName_;
    std::unique_ptr<X11Connection> connection_;
    xcb_window_t window_ = 0;
    std::uint8_t xfixesFirstEvent_ = 0;
    std::int64_t changeCount_ = 0;
    xcb_window_t owner_ = 0;
    xcb_timestamp_t ownerTime_ = 0;
    xcb_timestamp_t changeTime_ = 0;
    std::optional<QStringList> types_ = QStringList();
    bool targetsPending_ = false;
    // The source's own word on its types, from its latest "XdndEnter" to our windows.
    std::optional<Entered> entered_;
    std::unique_ptr<MessageFilter> filter_;
};

}  // namespace orbly::platform
