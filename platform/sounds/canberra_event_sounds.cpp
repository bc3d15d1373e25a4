/*
 * Turns an app sound name into a sound theme event and plays it through libcanberra, whose
 * functions are looked up at run time. play() maps the name with eventID(), has open() make the
 * context on first use, then sends the event. The table of function pointers is shared by the
 * whole process, while each object owns its context and destroys it. An unknown name or event
 * gives false; other failures are logged and count as played.
 */
#include "platform/sounds/canberra_event_sounds.h"

#include <QLoggingCategory>

#include <canberra.h>
#include <dlfcn.h>

namespace orbly::platform {

namespace {

Q_LOGGING_CATEGORY(lcSounds, "app.corvana.orbly.platform.sounds")

// libcanberra, opened on the first sound: it brings its audio decoders and sound server
// plugin with it, which a session without sounds never needs. Kept open once loaded.
struct Canberra {
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_play) play = nullptr;
    decltype(&ca_strerror) strerror = nullptr;
};

const Canberra* loadCanberra() {
    // The initialiser runs once per process, so a failed load is remembered as null too: it is
    // logged once and not tried again.
    static const Canberra* loaded = [] () -> const Canberra* {
        void* library = dlopen(CanberraEventSounds::libraryName, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            qCWarning(lcSounds) << "no libcanberra:" << dlerror() << "- event sounds are off";
            return nullptr;
        }
        static Canberra functions;
        functions.create = reinterpret_cast<decltype(&ca_context_create)>(dlsym(library, "ca_context_create"));
        functions.destroy = reinterpret_cast<decltype(&ca_context_destroy)>(dlsym(library, "ca_context_destroy"));
        functions.changeProps =
            reinterpret_cast<decltype(&ca_context_change_props)>(dlsym(library, "ca_context_change_props"));
        functions.play = reinterpret_cast<decltype(&ca_context_play)>(dlsym(library, "ca_context_play"));
        functions.strerror = reinterpret_cast<decltype(&ca_strerror)>(dlsym(library, "ca_strerror"));
        if (!functions.create || !functions.destroy || !functions.changeProps || !functions.play ||
            !functions.strerror) {
            qCWarning(lcSounds) << "libcanberra lacks a function: event sounds are off";
            return nullptr;
        }
        return &functions;
    }();
    return loaded;
}

}  // namespace

CanberraEventSounds::CanberraEventSounds() = default;

CanberraEventSounds::~CanberraEventSounds() {
    if (context_) {
        // A context exists only after a successful load, so the table is not null here.
        loadCanberra()->destroy(context_);
    }
}

bool CanberraEventSounds::open() {
    if (tried_) {
        return context_ != nullptr;
    }
    // Set before the attempt, so a failure stands for this object's lifetime and later sounds do
    // not repeat it.
    tried_ = true;
    const Canberra* canberra = loadCanberra();
    if (!canberra) {
        return false;
    }
    if (canberra->create(&context_) != CA_SUCCESS) {
        // Null is how later open() calls and the destructor know that there is no context.
        context_ = nullptr;
        qCWarning(lcSounds) << "no sound context: event sounds are off";
        return false;
    }
    // Key and value pairs; the null pointer ends the variadic list.
    canberra->changeProps(context_, CA_PROP_APPLICATION_NAME, "Orbly", CA_PROP_APPLICATION_ID, "app.corvana.orbly",
                          CA_PROP_APPLICATION_ICON_NAME, "app.corvana.orbly", nullptr);
    return true;
}

QString CanberraEventSounds::eventID(const QString& name) {
    if (name == QLatin1String("Glass")) {
        return QStringLiteral("complete");
    }
    if (name == QLatin1String("Ping")) {
        return QStringLiteral("bell");
    }
    return {};
}

bool CanberraEventSounds::play(const QString& name) {
    const QByteArray event = eventID(name).toUtf8();
    if (event.isEmpty()) {
        return false;
    }
    if (!open()) {
        // The name is known and only the output is missing: true keeps the caller from trying
        // another sound.
        return true;
    }
    const Canberra* canberra = loadCanberra();
    // Played straight from the theme, not from the server's sample cache.
    const int result = canberra->play(context_, nextID_++, CA_PROP_EVENT_ID, event.constData(),
                                      CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
    // The theme has no such event, the one playback error that lets the caller try another sound.
    if (result == CA_ERROR_NOTFOUND) {
        return false;
    }
    if (result != CA_SUCCESS) {
        qCInfo(lcSounds) << "sound" << name << "not played:" << canberra->strerror(result);
    }
    return true;
}

}  // namespace orbly::platform
