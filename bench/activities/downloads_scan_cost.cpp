// What a large download costs the app: a file written into the Downloads folder as fast as
// the disk takes it, as "big.iso.crdownload" in 1 MiB chunks, then renamed to "big.iso",
// while the real downloads monitor (inotify, its batching, the listing queue) watches the
// folder. Reports the scans per second and the CPU time of everything but the writer, as a
// share of one core over the writing time.
//
//   activities_downloads_scan_cost [megabytes=1024] [folder=a temporary one]
//
// Our target: at most about 3 scans a second and under 5 % of one core.

#include "app/activities/inotify_downloads_monitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

double processCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long megabytes = argc > 1 ? std::max(1L, std::atol(argv[1])) : 1024;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    if (!QDir(folder).exists()) {
        std::fprintf(stderr, "no folder %s\n", qPrintable(folder));
        return 1;
    }
    const QString partial = folder + QStringLiteral("/big.iso.crdownload");

    std::atomic<int> scans = 0;
    orbly::InotifyDownloadsMonitor::Options options;
    options.folder = [folder] { return folder; };
    options.lister = [&scans](const QString& path) {
        ++scans;
        return orbly::InotifyDownloadsMonitor::listFolder(path);
    };
    orbly::InotifyDownloadsMonitor monitor(options);
    std::int64_t shownBytes = 0;
    monitor.onChange = [&](const std::optional<orbly::DownloadActivity>& activity) {
        if (activity) {
            shownBytes = activity->bytes;
        }
    };
    int finished = 0;
    monitor.onFinished = [&](const QUrl&, std::int64_t) { ++finished; };
    monitor.start();
    if (!monitor.isRunning()) {
        std::fprintf(stderr, "the monitor did not start\n");
        return 1;
    }

    std::atomic<bool> done = false;
    std::atomic<double> writerCpu = 0;
    std::atomic<double> wall = 0;
    const int startScans = scans;
    const double startCpu = processCpu();
    std::thread writer([&] {
        const auto began = std::chrono::steady_clock::now();
        const double cpuBefore = threadCpu();
        const int fd = ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char> chunk(1 << 20, 'x');
        for (long i = 0; fd >= 0 && i < megabytes; ++i) {
            if (::write(fd, chunk.data(), chunk.size()) != ssize_t(chunk.size())) {
                break;
            }
        }
        if (fd >= 0) {
            ::close(fd);
        }
        writerCpu = threadCpu() - cpuBefore;
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        done = true;
    });
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done) {
            app.quit();
        }
    });
    poll.start();
    app.exec();
    writer.join();
    const double appCpu = processCpu() - startCpu - writerCpu;
    const int writeScans = scans - startScans;

    QDir(folder).rename(QStringLiteral("big.iso.crdownload"), QStringLiteral("big.iso"));
    QTimer::singleShot(2000, &app, &QCoreApplication::quit);
    app.exec();
    monitor.stop();
    QFile::remove(folder + QStringLiteral("/big.iso"));

    const double elapsed = std::max(wall.load(), 1e-6);
    std::printf("wrote %ld MiB in %.2f s (%.0f MiB/s)\n", megabytes, elapsed, double(megabytes) / elapsed);
    std::printf("scans while writing: %d (%.2f a second; target about 3)\n", writeScans, writeScans / elapsed);
    std::printf("app CPU while writing: %.3f s (%.1f %% of one core; target under 5 %%)\n", appCpu,
                100.0 * appCpu / elapsed);
    std::printf("last bytes shown: %lld; finished downloads reported: %d\n", static_cast<long long>(shownBytes),
                finished);
    return 0;
}
