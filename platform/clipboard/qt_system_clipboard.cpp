/*
 * Serves the clipboard interface from Qt's clipboard and counts which X clients read what the
 * application offers. Reads go through the current mime data, writes hand Qt a freshly built
 * object, and the snapshot and restore pairs carry contents across a temporary write, separately
 * for CLIPBOARD and PRIMARY. A change notice raises the counter before it is passed on. On xcb a
 * native event filter feeds the read counts, which readsBy looks up by client. With no clipboard,
 * reads come back empty and writes do nothing.
 */
#include "platform/clipboard/qt_system_clipboard.h"

#include "kit/foundation/log_categories.h"
#include "platform/permissions/x11_extension_probes.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace orbly::platform {

namespace {

// The connection belongs to Qt and must not be closed here. Null on other platforms, which leaves
// read counting off.
xcb_connection_t* toolkitConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's answer, so it costs a round trip. The 0 asks for the atom to be created
// if missing, so None comes back only when the request fails. The reply is allocated by xcb and
// has to be freed by the caller.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return atom;
}

}  // namespace

// Sees the selection requests that reach the toolkit's connection and leaves them to the
// toolkit: a request for content (not the protocol's TARGETS, TIMESTAMP, MULTIPLE …) of
// CLIPBOARD or PRIMARY counts as a read by the requestor's program.
class QtSystemClipboard::RequestFilter final : public QAbstractNativeEventFilter {
public:
    // The atoms are looked up once here so that filtering an event compares numbers without asking
    // the server. The filter holds a reference to its owner, so it must not outlive it.
    RequestFilter(QtSystemClipboard& owner, xcb_connection_t* c) : owner_(owner) {
        clipboard_ = intern(c, "CLIPBOARD");
        for (const char* name : {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE"}) {
            protocol_.push_back(intern(c, name));
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        // The cast below is valid only for this event type.
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client with SendEvent. Masking it makes 0x9e
        // and 0x1e both count as a selection request.
        if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST) {
            return false;
        }
        const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
        const bool ours = request->selection == clipboard_ || request->selection == XCB_ATOM_PRIMARY;
        // Counts requests, not pastes: a program that asks for two content formats in turn adds
        // two.
        if (ours && std::find(protocol_.begin(), protocol_.end(), request->target) == protocol_.end()) {
            owner_.noteRequest(request->requestor);
        }
        // False lets Qt go on to answer the request; true would leave the requestor without its
        // data.
        return false;
    }

private:
    QtSystemClipboard& owner_;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE;
    std::vector<xcb_atom_t> protocol_;
};

QtSystemClipboard::QtSystemClipboard(QClipboard* clipboard, bool xfixes, QObject* parent)
    : SystemClipboard(parent), clipboard_(clipboard), available_(clipboard && xfixes) {
    if (!clipboard_) {
        return;
    }
    // The mask has to be set along with the filter, as both noteRequest and readsBy derive their
    // keys from it.
    if (xcb_connection_t* c = toolkitConnection()) {
        resourceMask_ = xcb_get_setup(c)->resource_id_mask;
        requests_ = std::make_unique<RequestFilter>(*this, c);
    }
    connect(clipboard_, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard) {
            return;
        }
        // Raised before the signal, so a slot that asks for changeCount already sees the new
        // value.
        ++count_;
        Q_EMIT changed();
    });
}

QtSystemClipboard::~QtSystemClipboard() {
    // The application object may already be gone at shutdown, and then there is nothing to
    // unregister from.
    if (requests_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeNativeEventFilter(requests_.get());
    }
}

void QtSystemClipboard::noteRequest(std::uint32_t requestor) {
    // Clearing the mask bits leaves the part of the id shared by all windows of one client. With a
    // mask of 0x1fffff, requestors 0x2a00007 and 0x2a00003 both count under 0x2a00000. This
    // matters because a program may request through a different window than its top-level one.
    ++reads_[requestor & ~resourceMask_];
}

// The total covers the life of this object and is not reset, so reads caused by one paste show as
// the difference between two calls. 0 means either no reads or no filter.
std::int64_t QtSystemClipboard::readsBy(std::uint32_t window) const {
    if (!requests_) {
        return 0;
    }
    const auto found = reads_.find(window & ~resourceMask_);
    return found == reads_.end() ? 0 : found->second;
}

// XFIXES is probed only under xcb. The object is created in either case: without notices it
// reports itself unavailable, but reading and writing still go to the clipboard.
std::unique_ptr<QtSystemClipboard> QtSystemClipboard::create() {
    bool xfixes = false;
    if (QGuiApplication::platformName() == u"xcb") {
        xfixes = x11DisplayOffers({}, X11Extension::xFixes);
        if (!xfixes) {
            qCInfo(lcClipboard) << "The X server offers no XFIXES: the clipboard history cannot follow copies";
        }
    } else {
        qCInfo(lcClipboard) << "No X11 display: the clipboard history cannot follow copies";
    }
    return std::make_unique<QtSystemClipboard>(QGuiApplication::clipboard(), xfixes);
}

// The mime data stays owned by the clipboard and may become invalid once the contents change, so
// callers fetch it anew each time and do not keep it.
const QMimeData* QtSystemClipboard::mime() const {
    return clipboard_ ? clipboard_->mimeData(QClipboard::Clipboard) : nullptr;
}

bool QtSystemClipboard::ownsContents() const {
    return clipboard_ && clipboard_->ownsClipboard();
}

QStringList QtSystemClipboard::types() {
    const QMimeData* data = mime();
    if (!data) {
        return {};
    }
    return ClipboardTypes::identifiers(data->formats(), [data](const QString& format) { return data->data(format); });
}

std::optional<QString> QtSystemClipboard::string() {
    const QMimeData* data = mime();
    if (!data || !data->hasText()) {
        return std::nullopt;
    }
    return data->text();
}

std::optional<QString> QtSystemClipboard::urlString() {
    const QMimeData* data = mime();
    if (!data || !data->hasFormat(ClipboardTypes::uriList.toString())) {
        return std::nullopt;
    }
    // Takes the first entry that is not a local file: a list of a file followed by a web address
    // gives the web address, and a list of files alone gives none.
    for (const QUrl& url : ClipboardTypes::parseURIList(data->data(ClipboardTypes::uriList.toString()))) {
        if (!url.isLocalFile()) {
            return url.toString();
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> QtSystemClipboard::data(QStringView type) {
    const QMimeData* data = mime();
    const QString format = ClipboardTypes::mimeForImage(type);
    // An empty format means the type has no image mime name, so types other than images yield
    // nothing here.
    if (!data || format.isEmpty() || !data->hasFormat(format)) {
        return std::nullopt;
    }
    return data->data(format);
}

std::optional<QList<QUrl>> QtSystemClipboard::urlObjects() {
    const QMimeData* data = mime();
    if (!data) {
        return std::nullopt;
    }
    // The standard URI list takes precedence; the GNOME file format is read only when that list is
    // absent.
    if (data->hasFormat(ClipboardTypes::uriList.toString())) {
        return ClipboardTypes::parseURIList(data->data(ClipboardTypes::uriList.toString()));
    }
    if (data->hasFormat(ClipboardTypes::gnomeFiles.toString())) {
        return ClipboardTypes::parseGnomeFiles(data->data(ClipboardTypes::gnomeFiles.toString()));
    }
    return std::nullopt;
}

void QtSystemClipboard::writeText(const QString& text, bool concealed, bool transient) {
    if (clipboard_) {
        // setMimeData takes ownership of the object, here and in the other writes, so it must not
        // be deleted or reused afterwards.
        clipboard_->setMimeData(ClipboardTypes::mimeForText(text, concealed, transient), QClipboard::Clipboard);
    }
}

void QtSystemClipboard::writeCode(const QString& code) {
    if (clipboard_) {
        clipboard_->setMimeData(ClipboardTypes::mimeForCode(code), QClipboard::Clipboard);
    }
}

void QtSystemClipboard::writeURL(const QString& link) {
    if (clipboard_) {
        clipboard_->setMimeData(ClipboardTypes::mimeForURL(link), QClipboard::Clipboard);
    }
}

void QtSystemClipboard::writeImage(QStringView type, const QByteArray& bytes) {
    if (clipboard_) {
        clipboard_->setMimeData(ClipboardTypes::mimeForImage(type, bytes), QClipboard::Clipboard);
    }
}

void QtSystemClipboard::writeFiles(const QStringList& paths) {
    if (clipboard_) {
        clipboard_->setMimeData(ClipboardTypes::mimeForFiles(paths), QClipboard::Clipboard);
    }
}

// With no mime data this gives an empty snapshot rather than none, which restore turns back into a
// cleared clipboard.
std::optional<ClipboardSnapshot> QtSystemClipboard::snapshot() {
    const QMimeData* data = mime();
    if (!data) {
        return ClipboardSnapshot{};
    }
    // Qt names the owner's targets by their atoms (the text targets as "text/plain").
    return ClipboardTypes::snapshotOf(data->formats(), [data](const QString& format) { return data->data(format); });
}

void QtSystemClipboard::restore(const ClipboardSnapshot& snapshot) {
    if (!clipboard_) {
        return;
    }
    if (snapshot.formats.isEmpty()) {
        clipboard_->clear(QClipboard::Clipboard);
        return;
    }
    clipboard_->setMimeData(ClipboardTypes::mimeForSnapshot(snapshot), QClipboard::Clipboard);
}

void QtSystemClipboard::writePrimaryText(const QString& text, bool concealed, bool transient) {
    // Platforms without a selection skip the write, leaving CLIPBOARD untouched.
    if (clipboard_ && clipboard_->supportsSelection()) {
        clipboard_->setMimeData(ClipboardTypes::mimeForText(text, concealed, transient), QClipboard::Selection);
    }
}

bool QtSystemClipboard::ownsPrimary() const {
    return clipboard_ && clipboard_->ownsSelection();
}

std::optional<ClipboardSnapshot> QtSystemClipboard::primarySnapshot() {
    const QMimeData* data = clipboard_ ? clipboard_->mimeData(QClipboard::Selection) : nullptr;
    if (!data) {
        return ClipboardSnapshot{};
    }
    return ClipboardTypes::snapshotOf(data->formats(), [data](const QString& format) { return data->data(format); });
}

std::optional<QString> QtSystemClipboard::primaryText() {
    const QMimeData* data = clipboard_ && clipboard_->supportsSelection() ? clipboard_->mimeData(QClipboard::Selection)
                                                                          : nullptr;
    if (!data || !data->hasText()) {
        return std::nullopt;
    }
    return data->text();
}

void QtSystemClipboard::restorePrimary(const ClipboardSnapshot& snapshot) {
    if (!clipboard_ || !clipboard_->supportsSelection()) {
        return;
    }
    // An empty snapshot means PRIMARY held nothing, so it is cleared rather than given an object
    // without formats.
    if (snapshot.formats.isEmpty()) {
        clipboard_->clear(QClipboard::Selection);
        return;
    }
    auto* mime = new QMimeData;
    // Puts each format back under its recorded name with its bytes unchanged.
    for (const auto& [format, bytes] : snapshot.formats) {
        mime->setData(format, bytes);
    }
    clipboard_->setMimeData(mime, QClipboard::Selection);
}

// Empties CLIPBOARD only; PRIMARY keeps its contents.
void QtSystemClipboard::clear() {
    if (clipboard_) {
        clipboard_->clear(QClipboard::Clipboard);
    }
}

}  // namespace orbly::platform
