/*
 * Opens an xcb connection, resolves atoms over it and hands its events to one handler from Qt's
 * event loop. After setEventHandler(), dispatch() empties xcb's queue whenever the socket notifier
 * fires or a call queued by dispatchSoon() runs. Waiting for a reply can move events from the
 * socket into that queue without the notifier noticing, so code that waits outside the handler has
 * to call dispatchSoon() afterwards.
 */
#include "platform/input/x11_connection.h"

#include "kit/foundation/log_categories.h"

#include <QSocketNotifier>

#include <cstdlib>

namespace orbly::platform {

void FreeDeleter::operator()(void* pointer) const {
    std::free(pointer);
}

X11Connection::X11Connection(xcb_connection_t* connection, xcb_screen_t* screen, QByteArray displayName)
    : connection_(connection), screen_(screen), displayName_(std::move(displayName)) {}

X11Connection::~X11Connection() {
    // The notifier goes first because it watches the descriptor that xcb_disconnect() closes.
    notifier_.reset();
    xcb_disconnect(connection_);
}

std::expected<std::unique_ptr<X11Connection>, InputError> X11Connection::open(const QByteArray& displayName) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    const QString shownName = displayName.isEmpty() ? QString::fromLocal8Bit(qgetenv("DISPLAY")) : QString::fromLocal8Bit(displayName);
    // xcb_connect() does not return null on failure but a connection in error state, which still
    // has to be released with xcb_disconnect().
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return std::unexpected(InputError{InputError::Kind::noDisplay, shownName});
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen the display name asks for: ":0.1" gives screenNumber 1 and one step. rem
    // falls to 0 if there are too few screens.
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    if (it.rem == 0 || !it.data) {
        xcb_disconnect(connection);
        return std::unexpected(InputError{InputError::Kind::noDisplay, shownName});
    }
    return std::unique_ptr<X11Connection>(new X11Connection(connection, it.data, displayName));
}

bool X11Connection::hasError() const {
    return xcb_connection_has_error(connection_) != 0;
}

xcb_atom_t X11Connection::atom(const std::string& name) {
    if (const auto found = atoms_.find(name); found != atoms_.end()) {
        return found->second;
    }
    const auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data());
    XcbPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    // A failed request is not cached, so the next call asks the server again.
    if (value != XCB_ATOM_NONE) {
        atoms_.emplace(name, value);
        names_.emplace(value, QString::fromStdString(name));
    }
    return value;
}

std::vector<QString> X11Connection::atomNames(std::span<const xcb_atom_t> atoms) {
    std::vector<QString> names(atoms.size());
    std::vector<std::pair<std::size_t, xcb_get_atom_name_cookie_t>> asked;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (const auto found = names_.find(atoms[i]); found != names_.end()) {
            names[i] = found->second;
        } else if (atoms[i] != XCB_ATOM_NONE) {
            // All requests go out before the first reply is awaited, so many uncached names cost
            // about one round trip. The index keeps each name at its atom's position.
            asked.emplace_back(i, xcb_get_atom_name(connection_, atoms[i]));
        }
    }
    for (const auto& [index, cookie] : asked) {
        XcbPointer<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(connection_, cookie, nullptr));
        if (!reply) {
            continue;
        }
        const QString name = QString::fromUtf8(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
        names[index] = name;
        names_.emplace(atoms[index], name);
    }
    return names;
}

std::optional<std::uint8_t> X11Connection::extensionFirstEvent(xcb_extension_t* extension) const {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection_, extension);
    if (!data || !data->present) {
        return std::nullopt;
    }
    return data->first_event;
}

void X11Connection::setEventHandler(std::function<void(const xcb_generic_event_t&)> handler) {
    handler_ = std::move(handler);
    if (!notifier_) {
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { dispatch(); });
    }
    // Sends requests still in xcb's buffer, such as event subscriptions; otherwise they could sit
    // there while the loop waits for their events.
    xcb_flush(connection_);
    dispatchSoon();
}

void X11Connection::dispatchSoon() {
    if (notifier_) {
        // With the notifier as context, Qt drops the queued call if the connection is destroyed
        // first.
        QMetaObject::invokeMethod(notifier_.get(), [this] { dispatch(); }, Qt::QueuedConnection);
    }
}

void X11Connection::sync() {
    // The focus itself is not used: the server handles requests in order, so its reply shows that
    // the earlier ones are done.
    XcbPointer<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    dispatchSoon();
}

void X11Connection::dispatch() {
    const std::weak_ptr<int> alive = alive_;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
        XcbPointer<xcb_generic_event_t> event(raw);
        if (handler_) {
            // A copy: the handler may end the connection, and with it handler_.
            const auto handler = handler_;
            handler(*event);
            // After the handler has destroyed the connection no member may be touched, not even
            // for the next poll.
            if (alive.expired()) {
                return;
            }
        }
    }
    if (hasError() && notifier_) {
        qCWarning(lcPlatform) << "X connection" << displayName_ << "lost";
        // A closed socket stays readable, so an enabled notifier would keep firing.
        notifier_->setEnabled(false);
    }
}

}  // namespace orbly::platform
