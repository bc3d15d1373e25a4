/*
 * Keeps the data around the history in step with it: the saved list, image files, thumbnails and
 * recognised text. File writes and deletions run on the image queue, decoding and recognition on
 * the recognition queue, and the results are posted back to the main thread, which alone touches
 * the maps. An item can be removed while its work is under way, so each result is checked against
 * the history before it is kept. Image bytes stay in memory until their file is known to be
 * written.
 */
#include "app/clipboard/clipboard_service.h"

#include "app/clipboard/clipboard_images.h"
#include "kit/clipboard/clipboard_smart.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/memory/heap_trim.h"
#include "platform/observers/app_identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace orbly {

namespace {

// Copies the items that may be saved, in history order, so the writer holds a snapshot that later
// changes to the history don't affect.
QList<ClipboardItem> persistable(const ClipboardHistory& history) {
    QList<ClipboardItem> items;
    for (const ClipboardItem& item : history.items()) {
        if (item.isPersistable()) {
            items.append(item);
        }
    }
    return items;
}

}  // namespace

// MARK: - Persistence and images

void AppClipboardService::schedulePersist() {
    if (!persistEnabled_) {
        return;
    }
    writer_->schedule(persistable(history_));
}

// Drops whatever belongs to items no longer in the history. The ids are gathered once, so each map
// is checked against the same set.
void AppClipboardService::reconcileImages() {
    std::set<Uuid> ids;
    for (const ClipboardItem& item : history_.items()) {
        ids.insert(item.id);
    }
    std::vector<std::filesystem::path> gone;
    for (auto it = imageFiles_.begin(); it != imageFiles_.end();) {
        if (!ids.contains(it->first)) {
            gone.push_back(it->second.url);
            // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
            it = imageFiles_.erase(it);
        } else {
            ++it;
        }
    }
    if (!gone.empty()) {
        // The task captures copies of the store and the paths, so it doesn't reach into the
        // service from the queue's thread.
        const ClipboardImageStore store = imageStore_;
        imageQueue_->async([store, gone] {
            for (const std::filesystem::path& file : gone) {
                store.deleteFile(file);
            }
        });
    }
    std::erase_if(pendingImages_, [&](const auto& entry) { return !ids.contains(entry.first); });
    std::erase_if(secretChangeCounts_, [&](const auto& entry) { return !ids.contains(entry.first); });
    const bool stale = std::any_of(thumbnails_.begin(), thumbnails_.end(),
                                   [&](const auto& entry) { return !ids.contains(entry.first); });
    // The signal is sent only when a thumbnail really goes, so views aren't told of a change on
    // every call.
    if (stale) {
        std::erase_if(thumbnails_, [&](const auto& entry) { return !ids.contains(entry.first); });
        Q_EMIT thumbnailsChanged();
    }
}

void AppClipboardService::storeImage(const QByteArray& bytes, const QString& type, const Uuid& id) {
    // The bytes are registered before the write is queued, so the image can be copied back at
    // once. Without a folder they stay here until reconcileImages finds the item gone.
    pendingImages_[id] = PendingImage{type, bytes};
    if (!hasFolder_) {
        return;  // kept in memory, as after a failed write
    }
    const ClipboardImageStore store = imageStore_;
    QPointer<QObject> self(this);
    imageQueue_->async([self, store, bytes, type, id] {
        std::optional<std::filesystem::path> url;
        if (auto written = store.write(bytes, id, type)) {
            url = *written;
        }
        postToMainThread(self, [self, id, type, url] {
            static_cast<AppClipboardService*>(self.data())->imageStored(id, type, url);
        });
    });
}

void AppClipboardService::imageStored(const Uuid& id, const QString& type,
                                      const std::optional<std::filesystem::path>& url) {
    // The item was removed during the write. reconcileImages couldn't delete the file then, as
    // imageFiles_ had no entry for it yet, so it has to be deleted here or it would be left
    // behind.
    if (!history_.item(id)) {
        pendingImages_.erase(id);
        if (url) {
            const ClipboardImageStore store = imageStore_;
            imageQueue_->async([store, file = *url] { store.deleteFile(file); });
        }
        return;
    }
    if (!url) {
        return;  // the bytes stay in memory for copying back
    }
    pendingImages_.erase(id);
    imageFiles_[id] = ImageFile{type, *url};
}

// Rebuilds the cached map on each call and returns a reference to it, so the next call replaces
// what an earlier caller still sees.
const std::map<Uuid, std::filesystem::path>& AppClipboardService::imageFiles() const {
    imageFileURLs_.clear();
    for (const auto& [id, file] : imageFiles_) {
        imageFileURLs_[id] = file.url;
    }
    return imageFileURLs_;
}

// Bytes in memory come first, which covers an image still being written or one whose write failed.
// Otherwise the file is read on the calling thread; a failed read gives nullopt, on which copyBack
// beeps and returns false.
std::optional<std::pair<QString, QByteArray>> AppClipboardService::imagePayload(const Uuid& id) const {
    if (const auto pending = pendingImages_.find(id); pending != pendingImages_.end()) {
        return std::pair{pending->second.type, pending->second.bytes};
    }
    if (const auto file = imageFiles_.find(id); file != imageFiles_.end()) {
        if (std::optional<QByteArray> bytes = imageStore_.read(file->second.url)) {
            return std::pair{file->second.type, *bytes};
        }
    }
    return std::nullopt;
}

void AppClipboardService::makeThumbnail(const Uuid& id, const QByteArray& bytes) {
    QPointer<QObject> self(this);
    recognitionQueue_->async([self, id, bytes] {
        // An image that can't be decoded posts nothing back, so its item simply has no thumbnail.
        std::optional<QImage> thumbnail = makeImageThumbnail(bytes, kThumbnailSide);
        if (!thumbnail) {
            return;
        }
        postToMainThread(self, [self, id, image = std::move(*thumbnail)] {
            auto* service = static_cast<AppClipboardService*>(self.data());
            if (!service->history_.item(id)) {
                return;
            }
            service->thumbnails_[id] = image;
            Q_EMIT service->thumbnailsChanged();
            // The decoded full-size picture is freed by now.
            platform::returnFreedHeapSoon();
        });
    });
}

void AppClipboardService::recognizeText(const ClipboardItem& item, const QByteArray& bytes) {
    // insert reports false when the id is already in the set, so a second request for the same
    // image is dropped until textRecognized removes the id.
    if (!ocrInFlight_.insert(item.id).second) {
        return;
    }
    QPointer<QObject> self(this);
    const Recognizer recognize = env_.recognize;
    recognitionQueue_->async([self, id = item.id, bytes, recognize] {
        std::optional<QString> text = recognize(bytes);
        postToMainThread(self, [self, id, text = std::move(text)] {
            static_cast<AppClipboardService*>(self.data())->textRecognized(id, text);
        });
    });
}

void AppClipboardService::textRecognized(const Uuid& id, const std::optional<QString>& text) {
    // The id is released before any check, so a failed recognition or a removed item doesn't block
    // a later request.
    ocrInFlight_.erase(id);
    // The image's copies for hashing, its thumbnail and the helper's pipe are freed by now.
    platform::returnFreedHeapSoon();
    if (text && history_.item(id)) {
        history_.setRecognizedText(text, id);
        publishHistory();
    }
}

void AppClipboardService::settle() {
    // One round isn't enough, since a delivered result can queue more work. For an image removed
    // during its write, round one waits for the write and delivers imageStored, which queues the
    // deletion; round two then waits for that.
    for (int round = 0; round < 3; ++round) {
        imageQueue_->waitUntilIdle();
        recognitionQueue_->waitUntilIdle();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void AppClipboardService::flush() {
    writer_->flush();
}

}  // namespace orbly
