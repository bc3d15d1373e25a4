/*
 * Gathers the evidence of a call and reports it through onSignal: which processes record or play
 * sound, which application is in front, whether the screen is locked, and the host of the page in
 * a front browser while the microphone is in use. Audio listeners lead to a scan on the detector's
 * own serial queue, and the result returns to the main thread in apply(), which renews the state
 * and the listeners, sends the signals and may start a page read. The detector's state is touched
 * on the main thread only. Queued tasks carry a QPointer and the services they need, and the
 * detector is checked again when their results land.
 */
#include "app/calls/call_detector.h"

#include "kit/foundation/serial_queue.h"
#include "platform/observers/system_events.h"
#include "platform/observers/workspace.h"
#include "platform/platform.h"

#include <QFile>
#include <QPointer>
#include <QUrl>

#include <deque>

namespace orbly {

using namespace platform;

namespace {

// Each property used here is addressed in the global scope with 0 as the last field, so the
// selector alone tells them apart.
constexpr AudioAddress address(std::uint32_t selector) { return {selector, AudioScope::global, 0}; }

// The page search's bounds: elements taken, and the depth below which nothing is expanded.
constexpr int kMaxElements = 300;
constexpr int kMaxExpandDepth = 7;

// A document address as a host: none when it does not parse or has no host.
std::optional<QString> hostOf(const QString& text) {
    // Strict parsing rejects a malformed address instead of repairing it. An about page parses but
    // has no host, so it yields none as well.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url.host().toLower();
}

}  // namespace

CallDetector::CallDetector(CallAppCatalog catalog, Services services, QObject* parent)
    : QObject(parent),
      catalog_(std::move(catalog)),
      services_(std::move(services)),
      queue_(std::make_unique<SerialQueue>("app.corvana.orbly.calldetector")) {}

// Takes the services from the platform and leaves procRoot at its default.
CallDetector::CallDetector(CallAppCatalog catalog, Platform& platform, QObject* parent)
    : CallDetector(std::move(catalog),
                   Services{platform.audio(), platform.workspace(), platform.systemEvents(), platform.accessibility()},
                   parent) {}

CallDetector::~CallDetector() {
    // The listeners go first: the sound server's thread must not hand a block to a queue
    // that is gone. Tasks still due then run against services that outlive us, and their
    // results find us gone.
    defaultInputListener_.reset();
    runningListener_.reset();
    processListListener_.reset();
    processListeners_.clear();
    queue_.reset();
}

// Lists the objects that have an entry, including one for which no listener could be made.
std::vector<std::uint32_t> CallDetector::watchedProcesses() const {
    std::vector<std::uint32_t> ids;
    for (const auto& [id, listeners] : processListeners_) {
        ids.push_back(id);
    }
    return ids;
}

void CallDetector::send(const CallSignal& signal) {
    // Without a handler, signals are dropped, not kept for later.
    if (onSignal) {
        onSignal(signal);
    }
}

// Wraps a member function as a listener block. The block only posts to the main thread, and the
// detector is tested there because it may be destroyed while the call waits. The steps passed in
// check running_ themselves, so a block that lands after stop() does nothing.
AudioObjects::Block CallDetector::onMain(void (CallDetector::*step)()) {
    QPointer<CallDetector> self(this);
    return [self, step] {
        postToMainThread(self.get(), [self, step] {
            if (self) {
                (self.get()->*step)();
            }
        });
    };
}

void CallDetector::start() {
    if (running_) {
        return;
    }
    // Set before anything else, because the steps called below return at once while it is false.
    running_ = true;
    AudioObjects& audio = services_.audio;
    // The listeners are attached before the first read, so a change in between still triggers a
    // scan.
    defaultInputListener_ = AudioListener::make(audio, kAudioSystemObject, address(AudioSelector::defaultInput),
                                                queue_.get(), onMain(&CallDetector::rebindInputDevice));
    processListListener_ = AudioListener::make(audio, kAudioSystemObject, address(AudioSelector::processObjects),
                                               queue_.get(), onMain(&CallDetector::scheduleScan));
    // Ends in a scan once the device is known, so start() needs no scan of its own.
    rebindInputDevice();
    observers_.push_back(connect(&services_.workspace, &Workspace::didActivateApplication, this,
                                 &CallDetector::readFrontApplication));
    observers_.push_back(
        connect(&services_.systemEvents, &SystemEvents::screenLocked, this, [this] { send(CallSignal::screenLocked(true)); }));
    observers_.push_back(connect(&services_.systemEvents, &SystemEvents::screenUnlocked, this,
                                 [this] { send(CallSignal::screenLocked(false)); }));
    readFrontApplication();
}

void CallDetector::stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    // Voids a scan still under way. running_ alone would not do: if start() follows quickly it is
    // true again when the old result lands.
    readGeneration_.next();
    defaultInputListener_.reset();
    runningListener_.reset();
    processListListener_.reset();
    processListeners_.clear();
    for (const QMetaObject::Connection& observer : observers_) {
        disconnect(observer);
    }
    observers_.clear();
    pidsByBundle_.clear();
    outputPIDsByBundle_.clear();
    micInUse_ = false;
}

void CallDetector::refresh() {
    if (!running_) {
        return;
    }
    readFrontApplication();
    scheduleScan();
}

void CallDetector::rebindInputDevice() {
    if (!running_) {
        return;
    }
    // Dropped at once, so the former device can't trigger scans while the new one is looked up.
    runningListener_.reset();
    AudioObjects* audio = &services_.audio;
    QPointer<CallDetector> self(this);
    queue_->async([self, audio] {
        const auto device = audio->readUInt32(kAudioSystemObject, address(AudioSelector::defaultInput));
        // A failed read counts as 0, the same as having no default input.
        const std::uint32_t id = device.value_or(0);
        postToMainThread(self.get(), [self, id] {
            if (!self || !self->running_) {
                return;
            }
            if (id != 0) {
                // Two rebinds in flight: the later one's device wins.
                self->runningListener_ =
                    AudioListener::make(self->services_.audio, id, address(AudioSelector::runningSomewhere),
                                        self->queue_.get(), self->onMain(&CallDetector::scheduleScan));
            }
            // Runs without a device too; the scan then finds the microphone unused and clears a
            // stale micInUse_.
            self->scheduleScan();
        });
    });
}

void CallDetector::scheduleScan() {
    if (!running_) {
        return;
    }
    // Every call queues a scan, but only the newest result is applied: after three quick calls
    // three scans run and the first two are discarded.
    const Generation::Token token = readGeneration_.next();
    AudioObjects* audio = &services_.audio;
    QPointer<CallDetector> self(this);
    queue_->async([self, audio, token, procRoot = services_.procRoot] {
        AudioProcessSnapshot snapshot = scan(*audio, procRoot);
        postToMainThread(self.get(), [self, token, snapshot = std::move(snapshot)]() mutable {
            if (self && self->running_ && self->readGeneration_.isCurrent(token)) {
                self->apply(std::move(snapshot));
            }
        });
    });
}

CallDetector::AudioProcessSnapshot CallDetector::scan(AudioObjects& audio, const QString& procRoot) {
    AudioProcessSnapshot snapshot;
    if (const auto device = audio.readUInt32(kAudioSystemObject, address(AudioSelector::defaultInput));
        device && *device != 0) {
        const auto running = readAudioUInt32(audio, *device, address(AudioSelector::runningSomewhere));
        // This describes the whole device, so it can be true even when the recording process can't
        // be identified below.
        snapshot.micInUse = running && *running != 0;
    }
    // A failed read becomes an empty list, so apply() then drops every process listener and
    // reports no players and no capturers.
    snapshot.objects = audio.readIDs(kAudioSystemObject, address(AudioSelector::processObjects))
                           .value_or(std::vector<std::uint32_t>{});
    for (const std::uint32_t object : snapshot.objects) {
        // A property that can't be read counts as not running, so a process that ends during the
        // scan is simply passed over.
        const auto flag = [&audio, object](std::uint32_t selector) {
            const auto value = readAudioUInt32(audio, object, address(selector));
            return value && *value != 0;
        };
        const bool input = flag(AudioSelector::processIsRunningInput);
        const bool output = flag(AudioSelector::processIsRunningOutput);
        if (!input && !output) {
            continue;
        }
        std::optional<std::int32_t> pid;
        // The value arrives unsigned: 0xFFFFFFFF turns into -1 in the cast and is refused, as is
        // 0.
        if (const auto value = readAudioUInt32(audio, object, address(AudioSelector::processPID));
            value && static_cast<std::int32_t>(*value) > 0) {
            pid = static_cast<std::int32_t>(*value);
        }
        // An absent property reads as none too.
        std::optional<QString> id = audio.readString(object, address(AudioSelector::processBundleID));
        if (id && id->isEmpty()) {
            id.reset();
        }
        // A process without a bundle ID goes by its kernel name. If that is missing too, the
        // object is skipped here, but it stays in snapshot.objects and so is still listened to.
        if (!id && pid) {
            id = processName(*pid, procRoot);
        }
        if (!id) {
            continue;
        }
        if (input) {
            snapshot.capturers.insert(*id);
            // The lookup creates the entry even without a process ID, so a known ID may have an
            // empty list. Several audio objects with the same ID gather their process IDs in one
            // list.
            auto& pids = snapshot.inputPIDs[*id];
            if (pid) {
                pids.push_back(*pid);
            }
        }
        if (output) {
            snapshot.players.insert(*id);
            auto& pids = snapshot.outputPIDs[*id];
            if (pid) {
                pids.push_back(*pid);
            }
        }
    }
    return snapshot;
}

std::optional<QString> CallDetector::processName(std::int32_t pid, const QString& procRoot) {
    if (pid <= 0) {
        return std::nullopt;
    }
    QFile file(QStringLiteral("%1/%2/comm").arg(procRoot).arg(pid));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // The kernel keeps 15 bytes and ends the name with a newline.
    QByteArray name = file.read(64);
    if (const qsizetype end = name.indexOf('\n'); end >= 0) {
        name.truncate(end);
    }
    if (const qsizetype zero = name.indexOf('\0'); zero >= 0) {
        name.truncate(zero);
    }
    // The root is a parameter, so the file need not come from the kernel; the limit is enforced
    // here as well. A program called "audio-player-daemon" is thus known as "audio-player-da", and
    // a name to be matched must have the cut form.
    name.truncate(15);
    const QString text = QString::fromUtf8(name);
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

void CallDetector::apply(AudioProcessSnapshot snapshot) {
    // The state is replaced before any signal goes out, so a handler that queries the detector
    // sees the new scan.
    micInUse_ = snapshot.micInUse;
    pidsByBundle_ = std::move(snapshot.inputPIDs);
    outputPIDsByBundle_ = std::move(snapshot.outputPIDs);

    // A set, so an object listed twice is handled once and lookups stay cheap.
    const std::set<std::uint32_t> listed(snapshot.objects.begin(), snapshot.objects.end());
    std::erase_if(processListeners_, [&listed](const auto& entry) { return !listed.contains(entry.first); });
    for (const std::uint32_t object : listed) {
        // Objects already known keep their listeners; attaching anew on each scan could miss a
        // change in the gap.
        if (processListeners_.contains(object)) {
            continue;
        }
        auto& listeners = processListeners_[object];
        for (const std::uint32_t selector : {AudioSelector::processIsRunningInput, AudioSelector::processIsRunningOutput}) {
            // Recording and playing are watched separately, and a change of either starts a fresh
            // scan. A listener that can't be made is left out, while the object keeps its entry.
            if (auto listener = AudioListener::make(services_.audio, object, address(selector), queue_.get(),
                                                    onMain(&CallDetector::scheduleScan))) {
                listeners.push_back(std::move(listener));
            }
        }
    }

    send(CallSignal::outputPlayers(std::move(snapshot.players)));
    send(CallSignal::inputCapturers(std::move(snapshot.capturers)));
    // running_ is tested again because a handler of the two signals above may have called stop().
    if (micInUse_ && running_) {
        browserCheck();
    }
}

void CallDetector::readFrontApplication() {
    if (!running_) {
        return;
    }
    const auto front = services_.workspace.frontmostApplication();
    std::optional<QString> id;
    std::optional<std::int32_t> pid;
    if (front) {
        // An empty ID becomes none, though the process ID is kept. With no front application both
        // are none.
        if (!front->identity.bundleID.isEmpty()) {
            id = front->identity.bundleID;
        }
        pid = front->pid;
    }
    frontApplicationChanged(std::move(id), pid);
}

void CallDetector::frontApplicationChanged(std::optional<QString> id, std::optional<std::int32_t> pid) {
    // Stored before the signals, since browserCheck() reads it and a page read still under way
    // compares its process ID with it.
    frontmost_ = {std::move(id), pid};
    send(CallSignal::frontmostApp(frontmost_.id));
    if (micInUse_) {
        browserCheck();
    } else {
        // Without a recording the page doesn't matter; sending none clears the host reported for
        // an earlier browser.
        send(CallSignal::browserHost(std::nullopt));
    }
}

void CallDetector::browserCheck() {
    // A page read needs an ID to classify and a process ID to find the application. If either is
    // missing, or the application is no browser, none is sent at the end without queueing
    // anything.
    if (frontmost_.id && frontmost_.pid) {
        const auto kind = catalog_.classify(*frontmost_.id, frontmost_.id);
        if (kind && kind->kind == CallAppKind::browser) {
            const std::int32_t pid = *frontmost_.pid;
            AccessibilityClient* client = &services_.accessibility;
            QPointer<CallDetector> self(this);
            // Trust, like the page, is read off the main thread: both ask the buses.
            queue_->async([self, client, pid] {
                std::optional<QString> host;
                // Without trust the page isn't read, but the empty host is still sent, replacing
                // any earlier one.
                if (client->isTrusted()) {
                    host = readPageHost(*client, pid);
                }
                postToMainThread(self.get(), [self, pid, host = std::move(host)] {
                    // The user may have switched applications during the read, and the host must
                    // not be credited to the new one. Reads for the same process arrive in the
                    // order they were queued.
                    if (self && self->running_ && self->frontmost_.pid == pid) {
                        self->send(CallSignal::browserHost(host));
                    }
                });
            });
            emit pageReadStarted();
            return;
        }
    }
    send(CallSignal::browserHost(std::nullopt));
}

// Searches breadth first from the focused window, so a page near the top is found before documents
// nested deeper. The first web document with an address ends the search, even if that address has
// no host.
std::optional<QString> CallDetector::readPageHost(AccessibilityClient& client, std::int32_t pid) {
    const auto application = client.application(pid);
    if (!application) {
        return std::nullopt;
    }
    const auto window = client.focusedWindow(*application);
    if (!window) {
        return std::nullopt;
    }
    // Windows carry no document address here: the search starts at once.
    std::deque<std::pair<AccessibleElement, int>> queue{{*window, 0}};
    int taken = 0;
    while (!queue.empty() && taken < kMaxElements) {
        // Copied out of the queue, so the values stay valid after the pop.
        const auto [element, depth] = queue.front();
        queue.pop_front();
        ++taken;
        if (client.role(element) == kAccessibleRoleDocumentWeb) {
            auto url = client.documentAttribute(element, QStringLiteral("DocURL"));
            // The address may be under either attribute name; a document with neither is expanded
            // like any other element.
            if (!url) {
                url = client.documentAttribute(element, QStringLiteral("URI"));
            }
            if (url) {
                return hostOf(*url);
            }
        }
        // An element at depth 7 is still expanded; its children at depth 8 are examined but go no
        // deeper.
        if (depth > kMaxExpandDepth) {
            continue;
        }
        // Children past what can still be taken are never visited.
        const int room = kMaxElements - taken - static_cast<int>(queue.size());
        // With 10 taken and 40 waiting, room is 300 - 10 - 40 = 250. Taken and waiting together
        // thus stay within 300, which bounds the calls made for a huge page.
        for (AccessibleElement& child : client.children(element, room)) {
            queue.emplace_back(std::move(child), depth + 1);
        }
    }
    // Reached when the tree is exhausted or the element limit is hit; the caller can't tell which.
    return std::nullopt;
}

}  // namespace orbly
