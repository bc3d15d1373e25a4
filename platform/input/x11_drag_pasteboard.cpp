#include "platform/input/x11_drag_pasteboard.h"

#include "kit/foundation/log_categories.h"
#include "platform/input/x11_connection.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <xcb/xfixes.h>

#include <vector>

namespace orbly::platform {
namespace {

const std::string kSelection = "XdndSelection";
const std::string kTypeList = "XdndTypeList";
const std::string kTargets = "TARGETS";
const std::string kEnter = "XdndEnter";
const std::string kLeave = "XdndLeave";
const std::string kDrop = "XdndDrop";
const std::string kPosition = "XdndPosition";
const std::string kActionCopy = "XdndActionCopy";
const std::string kActionMove = "XdndActionMove";
const std::string kActionLink = "XdndActionLink";
// Where the source puts its answer, on our own window.
const std::string kTargetsProperty = "ORBLY_DRAG_TARGETS";
// More types than any drag offers.
constexpr std::uint32_t kMaxTypes = 4096;

}  // namespace

// Sees the messages that come to the app's own windows on the toolkit's connection and
// lets the toolkit handle them as ever.
class X11DragPasteboard::MessageFilter final : public QAbstractNativeEventFilter {
public:
    explicit MessageFilter(X11DragPasteboard& pasteboard) : pasteboard_(pasteboard) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType == "xcb_generic_event_t") {
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                auto& client = *static_cast<xcb_client_message_event_t*>(message);
                pasteboard_.offerCopy(client);
                pasteboard_.handleClientMessage(client);
            }
        }
        return false;
    }

private:
    X11DragPasteboard& pasteboard_;
};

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
    for (const std::string& name : {kEnter, kLeave, kDrop, kPosition, kActionCopy, kActionMove, kActionLink}) {
        connection_->atom(name);
    }
    connection_->setEventHandler([this](const xcb_generic_event_t& event) { handleEvent(event); });
    // The toolkit's windows are on this display only when no other was named.
    const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app && displayName_.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb")) {
        filter_ = std::make_unique<MessageFilter>(*this);
    }
    return {};
}

void X11DragPasteboard::stop() {
    if (connection_) {
        xcb_destroy_window(connection_->get(), window_);
        xcb_flush(connection_->get());
    }
    filter_.reset();
    connection_.reset();
    targetsPending_ = false;
    entered_.reset();
}

void X11DragPasteboard::handleEvent(const xcb_generic_event_t& event) {
    const std::uint8_t type = event.response_type & 0x7f;
    if (type == xfixesFirstEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        if (notify.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && notify.owner != XCB_WINDOW_NONE) {
            // When the server saw the change, on the clock of the pointer's presses: the
            // drag's news may be handled here before the press that began it.
            changeTime_ = notify.timestamp;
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
    // A source that entered our window before its drag's news came here has told already.
    const QStringList list = entered_ && entered_->source == owner ? entered_->types : typeList(owner);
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
        announceTypes();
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
    announceTypes();
}

// Whatever the user asks for, the app's drop targets take a copy (the shelf keeps the file
// where it is; after a move the source deletes it), and XDND always lets a target answer a
// copy. The toolkit answers only an action it thinks the source offers: the one asked for
// in the position, or those of the source's "XdndActionList", which a source may not set,
// or set only after its "XdndEnter" (a Qt source sets it with its first position). A move
// or link asked for is therefore handed to the toolkit as a copy.
void X11DragPasteboard::offerCopy(xcb_client_message_event_t& message) {
    if (!connection_ || message.format != 32 || message.type != connection_->atom(kPosition)) {
        return;
    }
    const xcb_atom_t asked = message.data.data32[4];
    if (asked == connection_->atom(kActionMove) || asked == connection_->atom(kActionLink)) {
        message.data.data32[4] = connection_->atom(kActionCopy);
    }
}

void X11DragPasteboard::handleClientMessage(const xcb_client_message_event_t& message) {
    if (!connection_ || message.format != 32) {
        return;
    }
    const xcb_window_t source = message.data.data32[0];
    if (message.type == connection_->atom(kEnter)) {
        // Bit 0 of the flags: more than three types, listed on the source window.
        QStringList list;
        if (message.data.data32[1] & 1) {
            list = typeList(source);
        } else {
            std::vector<xcb_atom_t> atoms;
            for (int i = 2; i <= 4; ++i) {
                if (message.data.data32[i] != XCB_ATOM_NONE) {
                    atoms.push_back(message.data.data32[i]);
                }
            }
            for (const QString& name : connection_->atomNames(atoms)) {
                if (!name.isEmpty()) {
                    list.append(name);
                }
            }
            connection_->dispatchSoon();
        }
        entered_ = Entered{source, list};
        if (source == owner_ && changeCount_ > 0 && !list.isEmpty()) {
            learnTypes(list);
        }
    } else if (message.type == connection_->atom(kLeave) || message.type == connection_->atom(kDrop)) {
        // What the source told belongs to this drag: the next one tells again.
        if (entered_ && entered_->source == source) {
            entered_.reset();
        }
    }
}

void X11DragPasteboard::learnTypes(const QStringList& list) {
    targetsPending_ = false;
    if (types_ == list) {
        return;
    }
    types_ = list;
    announceTypes();
}

void X11DragPasteboard::announceTypes() {
    qCDebug(lcPlatform).noquote() << "drag types:" << types_.value_or(QStringList()).join(QStringLiteral(", "));
    emit typesChanged();
}

std::optional<QStringList> X11DragPasteboard::types() {
    if (!connection_ || (types_ && !types_->isEmpty()) || owner_ == XCB_WINDOW_NONE || changeCount_ == 0) {
        return types_;
    }
    if (QStringList list = typeList(owner_); !list.isEmpty()) {
        learnTypes(list);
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
