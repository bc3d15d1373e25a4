#include "platform/input/x11_drag_pasteboard.h"

#include "platform/input/x11_connection.h"

#include <xcb/xfixes.h>


namespace orbly::platform {
namespace {

const std::string kSelection = "XdndSelection";
const std::string kTypeList = "XdndTypeList";
const std::string kTargets = "TARGETS";
// Where the source puts its answer, on our own window.
const std::string kTargetsProperty = "ORBLY_DRAG_TARGETS";
// More types than any drag offers.
constexpr std::uint32_t kMaxTypes = 4096;

}  // namespace

X11DragPasteboard::X11DragPasteboard(QByteArray displayName, QObject* parent)
    : DragPasteboard(parent), displayName_(std::move(displayName)) {}

X11DragPasteboard::~X11DragPasteboard() {
    stop();
}

std::expected<void, InputError> X11DragPasteboard::start() {
    if (connection_) {
        return {};
    }
    auto connection = X11Connection::open(displayName_);
    if (!connection) {
        return std::unexpected(connection.error());
    }
    xcb_connection_t* c = (*connection)->get();
    const auto first = (*connection)->extensionFirstEvent(&xcb_xfixes_id);
    XcbPointer<xcb_xfixes_query_version_reply_t> version(
        first ? xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr) : nullptr);
    if (!version) {
        return std::unexpected(InputError{InputError::Kind::extensionMissing, QStringLiteral("XFIXES"), 0});
    }
    connection_ = std::move(*connection);
    xfixesFirstEvent_ = *first;

    // An unmapped window of our own: it receives the owner notifications and the answers
    // to our questions.
    window_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, connection_->root(), -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t selection = connection_->atom(kSelection);
    xcb_xfixes_select_selection_input(c, window_, selection, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    // The owner at start belongs to an earlier drag: it is not counted.
    XcbPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    owner_ = owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
    connection_->setEventHandler([this](const xcb_generic_event_t& event) { handleEvent(event); });
    return {};
}

void X11DragPasteboard::stop() {
    if (connection_) {
        xcb_destroy_window(connection_->get(), window_);
        xcb_flush(connection_->get());
    }
    connection_.reset();
    targetsPending_ = false;
}

void X11DragPasteboard::handleEvent(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == xfixesFirstEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        if (notify.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify.owner != XCB_WINDOW_NONE) {
            ownerChanged(notify.owner, notify.selection_timestamp);
        }
    } else if (type == XCB_SELECTION_NOTIFY) {
        targetsArrived(reinterpret_cast<const xcb_selection_notify_event_t&>(event));
    }
}

void X11DragPasteboard::ownerChanged(xcb_window_t owner, xcb_timestamp_t time) {
    ++changeCount_;
    owner_ = owner;
    ownerTime_ = time;
    targetsPending_ = false;
    types_.reset();
    const QStringList list = typeList(owner);
    if (!list.isEmpty()) {
        types_ = list;
    } else {
        xcb_connection_t* c = connection_->get();
        xcb_convert_selection(c, window_, connection_->atom(kSelection), connection_->atom(kTargets),
                              connection_->atom(kTargetsProperty), time);
        xcb_flush(c);
        targetsPending_ = true;
    }
    emit changed();
    if (types_) {
        emit typesChanged();
    }
}

void X11DragPasteboard::targetsArrived(const xcb_selection_notify_event_t& notify) {
    if (!targetsPending_ || notify.requestor != window_ || notify.selection != connection_->atom(kSelection) ||
        notify.time != ownerTime_) {
        return;
    }
    targetsPending_ = false;
    QStringList list;
    if (notify.property != XCB_ATOM_NONE) {
        xcb_connection_t* c = connection_->get();
        XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 1, window_, notify.property, XCB_ATOM_ATOM, 0, kMaxTypes), nullptr));
        list = atomNames(reply.get());
        connection_->dispatchSoon();
    }
    // The list may have come meanwhile (a source that sets it just after the selection).
    if (list.isEmpty()) {
        list = typeList(owner_);
    }
    types_ = list;
    emit typesChanged();
}

std::optional<QStringList> X11DragPasteboard::types() {
    if (!connection_ || (types_ && !types_->isEmpty()) || owner_ == XCB_WINDOW_NONE || changeCount_ == 0) {
        return types_;
    }
    if (QStringList list = typeList(owner_); !list.isEmpty()) {
        targetsPending_ = false;
        types_ = list;
        emit typesChanged();
        return types_;
    }
    return types_;
}

QStringList X11DragPasteboard::typeList(xcb_window_t owner) {
    xcb_connection_t* c = connection_->get();
    XcbPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, owner, connection_->atom(kTypeList), XCB_ATOM_ATOM, 0, kMaxTypes), nullptr));
    connection_->dispatchSoon();
    return atomNames(reply.get());
}

QStringList X11DragPasteboard::atomNames(const xcb_get_property_reply_t* reply) {
    QStringList names;
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32) {
        return names;
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    for (const QString& name : connection_->atomNames(std::span<const xcb_atom_t>(atoms, static_cast<std::size_t>(count)))) {
        if (!name.isEmpty()) {
            names.append(name);
        }
    }
    return names;
}

}  // namespace orbly::platform
