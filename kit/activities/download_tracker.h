#pragma once

#include "kit/activities/download_activity.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

namespace orbly {

// How downloaders name a download while it is written: the final name plus a partial
// extension ("report.pdf.crdownload").
namespace DownloadNaming {

// Compared in lower case.
inline constexpr std::array<const char*, 5> partialExtensions{"download", "crdownload", "part", "partial",
                                                              "opdownload"};

// Empty names, hidden names and the file manager's custom-icon file ("Icon\r").
bool isIgnored(QStringView name);
// The text after the last dot, when that dot is not the first character and text
// follows it.
std::optional<QString> fileExtension(QStringView name);
bool isPartial(QStringView name);
// A partial name without its partial extension; any other name unchanged.
QString finalName(QStringView name);
// The final name; a browser's "Unconfirmed 12345" placeholder shows as "Download".
QString displayName(QStringView name);

}  // namespace DownloadNaming

// One file of a listing of the downloads folder.
struct DownloadEntry {
    QString name;
    std::int64_t size = 0;
    double modified = 0;  // on the caller's clock

    bool operator==(const DownloadEntry&) const = default;
};

struct DownloadEvent {
    enum class Kind { finished, cancelled };

    Kind kind = Kind::finished;
    QString name;            // finished: the final file; cancelled: the partial file that vanished
    std::int64_t bytes = 0;  // finished only

    static DownloadEvent finished(QString name, std::int64_t bytes) { return {Kind::finished, std::move(name), bytes}; }
    static DownloadEvent cancelled(QString id) { return {Kind::cancelled, std::move(id), 0}; }

    bool operator==(const DownloadEvent&) const = default;
};

// Turns successive listings of the downloads folder, and the progress downloaders
// publish for single files, into the download activity and finished or cancelled
// events. A partial file is active while it grows or while progress is published for
// it; after `stallTimeout` seconds without either it stalls and leaves the ears.
class DownloadTracker {
public:
    static constexpr std::size_t maxPending = 32;

    struct Item {
        QString name;  // the partial file name
        std::int64_t size = 0;
        double lastGrowth = 0;
        double firstSeen = 0;
        std::optional<double> fraction;
        bool published = false;
        bool wasActive = false;

        bool operator==(const Item&) const = default;
    };

    // A stall timeout below 1 second, or NaN, becomes 1.
    explicit DownloadTracker(double stallTimeout);

    double stallTimeout() const { return stallTimeout_; }
    const std::map<QString, Item>& items() const { return items_; }
    const std::set<QString>& finals() const { return finals_; }
    const std::map<QString, double>& pending() const { return pending_; }
    bool scanned() const { return scanned_; }

    QList<DownloadEvent> ingest(const QList<DownloadEntry>& listing, double now);
    // Progress a downloader publishes for a file; whether a tracked item changed.
    bool reportProgress(const QString& name, std::optional<double> fraction);
    // The downloader stopped publishing for the file; whether a tracked item changed.
    bool progressEnded(const QString& name, double now);
    // The active downloads, the earliest seen first.
    QList<DownloadActivity> activities(double now) const;
    std::optional<DownloadActivity> current(double now) const;
    // When the next active, unpublished item stalls.
    std::optional<double> nextStallDeadline(double now) const;
    // The item a file name belongs to: its own, or the partial file whose final name it is.
    std::optional<QString> itemKey(const QString& name) const;

    bool operator==(const DownloadTracker&) const = default;

private:
    bool isActive(const Item& item, double now) const;

    double stallTimeout_;
    std::map<QString, Item> items_;
    std::set<QString> finals_;
    std::map<QString, double> pending_;
    bool scanned_ = false;
};

}  // namespace orbly
