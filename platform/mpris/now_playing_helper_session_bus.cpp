/*
 * Talks to the session bus through libdbus with blocking calls, one request and one reply at a
 * time. connect opens the connection that the object then owns; each query builds a message,
 * passes it to send and reads the reply with iterators. A message that could not be built is an
 * empty pointer, which send turns into an empty reply, so failures travel down the chain and come
 * out as none or false. Names and paths are validated before libdbus gets them, as it treats
 * malformed ones as a programming error.
 */
#include "platform/mpris/now_playing_helper_session_bus.h"

#include <dbus/dbus.h>

#include <cstdio>
#include <string_view>

namespace orbly::platform {

namespace {

const char kPath[] = "/org/mpris/MediaPlayer2";
const char kPlayer[] = "org.mpris.MediaPlayer2.Player";
const char kProperties[] = "org.freedesktop.DBus.Properties";
const char kBus[] = "org.freedesktop.DBus";
const char kBusPath[] = "/org/freedesktop/DBus";

// Ties a DBusError to a scope: libdbus wants it initialised before use, and freed afterwards
// because a set error owns its text. Copying is off, since two copies would free the same text.
struct Error {
    DBusError error;
    Error() { dbus_error_init(&error); }
    ~Error() { dbus_error_free(&error); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
};

// Drops the one reference that a new message or a received reply hands to its caller.
struct Unref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, Unref>;

bool isBusName(const std::string& name) {
    return dbus_validate_bus_name(name.c_str(), nullptr);
}

Message methodCall(const std::string& destination, const char* path, const char* interface, const char* method) {
    // Covers the destination and method only; path and interface come from the constants above.
    if (!isBusName(destination) || !dbus_validate_member(method, nullptr)) {
        return {};
    }
    return Message(dbus_message_new_method_call(destination.c_str(), path, interface, method));
}

// The reply; none for an error reply, a time-out or no request.
Message send(DBusConnection* connection, const Message& request) {
    if (!request) {
        return {};
    }
    Error error;
    // Blocks until the reply, an error or the time-out. libdbus turns an error reply into a set
    // error and a null result, so a message returned here is a real answer.
    return Message(dbus_connection_send_with_reply_and_block(connection, request.get(),
                                                             NowPlayingHelperCommand::callTimeoutMs, &error.error));
}

Message property(DBusConnection* connection, const std::string& name, const char* property) {
    Message request = methodCall(name, kPath, kProperties, "Get");
    const char* interface = kPlayer;
    // libdbus takes the address of each value, for strings the address of the pointer, hence the
    // local `interface`. The list must end with DBUS_TYPE_INVALID.
    if (!request || !dbus_message_append_args(request.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                              DBUS_TYPE_INVALID)) {
        return {};
    }
    return send(connection, request);
}

// Steps into variants (a variant may hold another) down to the value.
void unwrap(DBusMessageIter& iter) {
    // Get wraps its result in a variant: a status sent as variant(string) takes one step,
    // variant(variant(string)) two. A value that is not in a variant is left where it is.
    while (dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(&iter, &inner);
        iter = inner;
    }
}

// The first argument of a Get reply, unwrapped; false when there is none.
bool propertyValue(const Message& reply, DBusMessageIter& iter) {
    // The iterator points into the reply, so callers keep the message alive for as long as they
    // read from it.
    if (!reply || !dbus_message_iter_init(reply.get(), &iter)) {
        return false;
    }
    unwrap(iter);
    return true;
}

}  // namespace

std::unique_ptr<NowPlayingHelperSessionBus> NowPlayingHelperSessionBus::connect() {
    Error error;
    // A private connection belongs to this object alone. A shared one from dbus_bus_get must not
    // be closed by its users, and the destructor closes this one.
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error.error);
    if (!connection) {
        std::fprintf(stderr, "orbly-nowplaying-helper: no session bus: %s\n",
                     dbus_error_is_set(&error.error) ? error.error.message : "unknown error");
        return nullptr;
    }
    // Bus connections end the process on disconnect by default. With that off, a lost bus shows as
    // failed calls and the caller still chooses the exit status.
    dbus_connection_set_exit_on_disconnect(connection, false);
    return std::unique_ptr<NowPlayingHelperSessionBus>(new NowPlayingHelperSessionBus(connection));
}

NowPlayingHelperSessionBus::~NowPlayingHelperSessionBus() {
    // libdbus requires a private connection to be closed before its last reference is dropped, so
    // the order matters.
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
}

bool NowPlayingHelperSessionBus::hasOwner(const std::string& name) {
    if (!isBusName(name)) {
        return false;
    }
    // Addressed to the bus itself rather than to the player, so a player that hangs cannot delay
    // the answer.
    Message request(dbus_message_new_method_call(kBus, kBusPath, kBus, "NameHasOwner"));
    const char* text = name.c_str();
    if (!request || !dbus_message_append_args(request.get(), DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID)) {
        return false;
    }
    const Message reply = send(connection_, request);
    Error error;
    dbus_bool_t owned = false;
    // True takes both a readable reply and a yes in it; a failed call looks the same as a name
    // without an owner.
    return reply && dbus_message_get_args(reply.get(), &error.error, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID) &&
           owned;
}

std::optional<std::vector<std::string>> NowPlayingHelperSessionBus::names() {
    const Message reply = send(connection_, Message(dbus_message_new_method_call(kBus, kBusPath, kBus, "ListNames")));
    char** array = nullptr;
    int count = 0;
    Error error;
    if (!reply || !dbus_message_get_args(reply.get(), &error.error, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &array, &count,
                                         DBUS_TYPE_INVALID)) {
        return std::nullopt;
    }
    // The array is allocated by libdbus for the caller, so the names are copied out before it is
    // freed.
    std::vector<std::string> names(array, array + count);
    dbus_free_string_array(array);
    return names;
}

std::optional<std::string> NowPlayingHelperSessionBus::playbackStatus(const std::string& name) {
    const Message reply = property(connection_, name, "PlaybackStatus");
    DBusMessageIter value;
    if (!propertyValue(reply, value) || dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_STRING) {
        return std::nullopt;
    }
    const char* status = nullptr;
    dbus_message_iter_get_basic(&value, &status);
    // get_basic gives a pointer into the message; the copy outlives `reply`, which is released on
    // return.
    return std::string(status);
}

std::optional<std::string> NowPlayingHelperSessionBus::trackID(const std::string& name) {
    const Message reply = property(connection_, name, "Metadata");
    DBusMessageIter value;
    if (!propertyValue(reply, value)) {
        return std::nullopt;
    }
    // Metadata is expected as an array of dictionary entries. Another type was still read, so it
    // gives an empty text rather than none.
    if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_ARRAY ||
        dbus_message_iter_get_element_type(&value) != DBUS_TYPE_DICT_ENTRY) {
        return std::string();
    }
    DBusMessageIter entries;
    dbus_message_iter_recurse(&value, &entries);
    for (; dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&entries)) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) {
            continue;
        }
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        // dbus_message_iter_next moves from the key to its value, so after this test `entry`
        // stands on the value. It runs only for the matching key.
        if (std::string_view(key) != "mpris:trackid" || !dbus_message_iter_next(&entry)) {
            continue;
        }
        unwrap(entry);
        // An object path by the standard; some players send it as a string.
        const int type = dbus_message_iter_get_arg_type(&entry);
        if (type != DBUS_TYPE_OBJECT_PATH && type != DBUS_TYPE_STRING) {
            return std::string();
        }
        const char* track = nullptr;
        dbus_message_iter_get_basic(&entry, &track);
        // Both accepted types are read as a C string. A string such as "track1" has no leading
        // slash, is no valid path and becomes empty, because setPosition can only send an object
        // path.
        return dbus_validate_path(track, nullptr) ? std::string(track) : std::string();
    }
    return std::string();
}

bool NowPlayingHelperSessionBus::call(const std::string& name, const std::string& method) {
    // An invalid name or method yields no request, so send returns nothing and the result is
    // false.
    return send(connection_, methodCall(name, kPath, kPlayer, method.c_str())) != nullptr;
}

bool NowPlayingHelperSessionBus::setPosition(const std::string& name, const std::string& trackID, std::int64_t micros) {
    if (!dbus_validate_path(trackID.c_str(), nullptr)) {
        return false;
    }
    Message request = methodCall(name, kPath, kPlayer, "SetPosition");
    const char* track = trackID.c_str();
    // The argument is read through its address as a dbus_int64_t, so the value gets a variable of
    // exactly that type.
    const dbus_int64_t position = micros;
    if (!request || !dbus_message_append_args(request.get(), DBUS_TYPE_OBJECT_PATH, &track, DBUS_TYPE_INT64, &position,
                                              DBUS_TYPE_INVALID)) {
        return false;
    }
    return send(connection_, request) != nullptr;
}

}  // namespace orbly::platform
