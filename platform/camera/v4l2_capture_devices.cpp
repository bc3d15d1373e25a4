/*
 * Lists cameras by reading the device folder and asking the drivers, finds who uses a node through
 * the open-file scan, and turns inotify events into callbacks. Both observe methods build the same
 * kind of observation, which owns its descriptor, notifier and timer, so destroying it ends the
 * callbacks; it needs a running Qt event loop on the thread that made it. Of the class's own
 * members only the probe cache changes after construction, and the mutex guards it.
 */
#include "platform/camera/v4l2_capture_devices.h"

#include <QSocketNotifier>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace orbly::platform {
namespace {

// A search that may start only at position 0 tests just the prefix: "video0" passes, "myvideo0"
// does not.
bool isVideoName(std::string_view name) { return name.rfind("video", 0) == 0; }

// One inotify descriptor read on the main thread; each event goes to `handle`, which
// may ask to be called once more a little later.
class InotifyObservation final : public CaptureDevices::Observation {
public:
    // True: run the echo once more after kEchoMs.
    using Handler = std::function<bool(std::uint32_t mask, std::string_view name)>;
    static constexpr int kEchoMs = 100;

    // Gives null when inotify is refused or the path cannot be watched, for example a node that
    // has just gone, so callers must check the result. From the constructor on, the observation
    // owns the descriptor.
    static std::unique_ptr<CaptureDevices::Observation> make(const std::string& path, std::uint32_t mask, Handler handle) {
        // Non-blocking is what lets drain() read until nothing is left without freezing the main
        // thread.
        const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        if (::inotify_add_watch(fd, path.c_str(), mask) < 0) {
            ::close(fd);
            return nullptr;
        }
        return std::unique_ptr<CaptureDevices::Observation>(new InotifyObservation(fd, std::move(handle)));
    }

    ~InotifyObservation() override {
        // The notifier lets go before the descriptor closes; otherwise Qt could go on watching a
        // number that the next open reuses.
        notifier_.setEnabled(false);
        ::close(fd_);
    }

private:
    InotifyObservation(int fd, Handler handle)
        : fd_(fd), handle_(std::move(handle)), notifier_(fd, QSocketNotifier::Read) {
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { drain(); });
        echo_.setSingleShot(true);
        echo_.setInterval(kEchoMs);
        // The mask 0 tells the handler that no event stands behind this call. Its answer is
        // dropped, so an echo cannot start another echo.
        QObject::connect(&echo_, &QTimer::timeout, [this] { handle_(0, {}); });
    }

    void drain() {
        // Aligned because the records are read in place. A read fails when the next record does
        // not fit; the largest takes 16 bytes of header and 256 of name, so 4096 bytes hold at
        // least 15.
        alignas(inotify_event) std::array<char, 4096> buffer{};
        while (true) {
            const ssize_t length = ::read(fd_, buffer.data(), buffer.size());
            // An empty queue ends the loop this way: the non-blocking read returns -1 with EAGAIN.
            if (length <= 0) {
                return;
            }
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
                // The length covers the name and its padding zeros, so this reaches the next
                // record: "video0" padded to 16 bytes gives a step of 16 + 16 = 32.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (handle_(event->mask, event->len > 0 ? std::string_view(event->name) : std::string_view())) {
                    // Starting a running timer again puts it back, so a burst of opens gives one
                    // echo, 100 ms after the last of them.
                    echo_.start();
                }
            }
        }
    }

    int fd_;
    Handler handle_;
    QSocketNotifier notifier_;
    QTimer echo_;
};

}  // namespace

V4l2CaptureDevices::V4l2CaptureDevices() : V4l2CaptureDevices(Options{}) {}

V4l2CaptureDevices::V4l2CaptureDevices(Options options) : options_(std::move(options)) {
    // Filled in here so that the scan can dereference the reader without a check.
    if (!options_.proc) {
        options_.proc = std::make_shared<LinuxProcReader>();
    }
}

V4l2CaptureDevices::~V4l2CaptureDevices() = default;

bool V4l2CaptureDevices::probe(const std::string& path) {
    if (options_.isCamera) {
        return options_.isCamera(path);
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // Looked up by device number, so two paths to the same device share one answer. The lock
        // is dropped before the driver is asked, which keeps a slow open from holding up other
        // threads.
        if (const auto found = probed_.find(info.st_rdev); found != probed_.end()) {
            return found->second;
        }
    }
    bool camera = true;
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        v4l2_capability capability{};
        if (::ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0) {
            // The plain capabilities describe the whole device, while device_caps, valid only when
            // this flag is set, describes this node. A webcam's metadata node is told apart that
            // way, although its device can capture.
            const std::uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                                        : capability.capabilities;
            camera = (caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
        }
        ::close(fd);
    }
    std::lock_guard lock(mutex_);
    probed_[info.st_rdev] = camera;
    return camera;
}

std::vector<std::string> V4l2CaptureDevices::cameras() {
    std::vector<std::string> names;
    if (DIR* folder = ::opendir(options_.folder.c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            if (isVideoName(entry->d_name)) {
                names.emplace_back(entry->d_name);
            }
        }
        ::closedir(folder);
    }
    // readdir promises no order. The sort goes by text, so "video10" comes before "video2".
    std::sort(names.begin(), names.end());
    std::vector<std::string> result;
    for (const std::string& name : names) {
        const std::string path = options_.folder + "/" + name;
        if (probe(path)) {
            result.push_back(path);
        }
    }
    return result;
}

bool V4l2CaptureDevices::isInUseByAnotherApplication(const std::string& camera) {
    const int self = static_cast<int>(::getpid());
    const auto holders = findFileHolders(*options_.proc, {camera, false, options_.scanLimit});
    return std::any_of(holders.begin(), holders.end(), [self](const FileHolder& holder) { return holder.pid != self; });
}

std::unique_ptr<CaptureDevices::Observation> V4l2CaptureDevices::observeInUse(const std::string& camera,
                                                                              std::function<void()> changed) {
    // A close is reported as one kind or the other, depending on whether the file was open for
    // writing, so both are watched.
    return InotifyObservation::make(camera, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE,
                                    [changed = std::move(changed)](std::uint32_t mask, std::string_view) {
                                        // Runs for the event and again for the echo, so one open
                                        // can call it twice: the callback should look at the state
                                        // afresh and not count calls.
                                        changed();
                                        // The opener's descriptor shows in /proc only once
                                        // its open returns, just after the event: look again.
                                        return (mask & IN_OPEN) != 0;
                                    });
}

std::unique_ptr<CaptureDevices::Observation> V4l2CaptureDevices::observeConnections(
    std::function<void()> connected, std::function<void()> disconnected) {
    // With IN_ONLYDIR the watch fails, and the result is null, when the path is not a directory.
    return InotifyObservation::make(
        options_.folder, IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR,
        [connected = std::move(connected), disconnected = std::move(disconnected)](std::uint32_t mask,
                                                                                   std::string_view name) {
            // Also turns away events without a name, such as a queue overflow.
            if (!isVideoName(name)) {
                return false;
            }
            if (mask & (IN_CREATE | IN_MOVED_TO)) {
                connected();
            } else if (mask & (IN_DELETE | IN_MOVED_FROM)) {
                disconnected();
            }
            return false;
        });
}

}  // namespace orbly::platform
