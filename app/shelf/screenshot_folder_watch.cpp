/*
 * Watches one folder through inotify and hands the names it reports to two callbacks, files apart
 * from folders. A socket notifier calls readEvents when the descriptor has data; that drains the
 * queue, sorts the events and reports each group once. start and stop keep descriptor, notifier
 * and folder in step.
 */
#include "app/shelf/screenshot_folder_watch.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace orbly {

ScreenshotFolderWatch::ScreenshotFolderWatch(QObject* parent) : QObject(parent) {}

ScreenshotFolderWatch::~ScreenshotFolderWatch() {
    stop();
}

bool ScreenshotFolderWatch::start(const QString& folder) {
    stop();
    // Non-blocking because readEvents reads until nothing is left; otherwise its last read would
    // hang the main thread.
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A file counts once it is complete: closed after writing, or renamed into place; a
    // folder once it is made or renamed into place.
    if (inotify_add_watch(fd, QFile::encodeName(folder).constData(),
                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR) < 0) {
        ::close(fd);
        // The members are still as stop() left them, so isRunning() stays false.
        return false;
    }
    fd_ = fd;
    folder_ = QDir::cleanPath(folder);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ScreenshotFolderWatch::readEvents);
    return true;
}

void ScreenshotFolderWatch::stop() {
    // The notifier goes first, so that it never watches a closed descriptor.
    notifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    folder_.clear();
}

void ScreenshotFolderWatch::readEvents() {
    alignas(inotify_event) std::array<char, 16384> buffer;
    QStringList paths;
    QStringList folders;
    for (;;) {
        const ssize_t length = ::read(fd_, buffer.data(), buffer.size());
        if (length <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            inotify_event event;
            std::memcpy(&event, buffer.data() + offset, sizeof(event));
            const char* name = buffer.data() + offset + sizeof(inotify_event);
            // Records vary in length: a 16-byte header with a name field of 16 bytes advances by
            // 32. The name is padded with zeros, so it can be read as a C string.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            // Events without a name do not concern an entry in the folder.
            if (event.len == 0) {
                continue;
            }
            const QString path = folder_ + QLatin1Char('/') + QFile::decodeName(name);
            if (event.mask & IN_ISDIR) {
                // IN_CREATE counts for folders only; a plain file just created is still being
                // written.
                if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
                    folders.append(path);
                }
            } else if (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
                paths.append(path);
            }
        }
    }
    // Either callback may stop or restart this watch.
    const auto filesDone = onFiles;
    const auto foldersDone = onFolders;
    if (!paths.isEmpty() && filesDone) {
        filesDone(paths);
    }
    if (!folders.isEmpty() && foldersDone) {
        foldersDone(folders);
    }
}

std::optional<double> ScreenshotFolderWatch::birthTime(const QString& path) {
    struct statx info {};
    // A successful call may still lack the birth time, so the returned mask is checked as well.
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BTIME, &info) != 0 ||
        !(info.stx_mask & STATX_BTIME)) {
        return std::nullopt;
    }
    return static_cast<double>(info.stx_btime.tv_sec) + info.stx_btime.tv_nsec / 1e9;
}

std::optional<double> ScreenshotFolderWatch::changeTime(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<double>(info.st_ctim.tv_sec) + info.st_ctim.tv_nsec / 1e9;
}

}  // namespace orbly
