/*
 * Keeps one text in a single UTF-8 file, with empty text stored as no file at all. Loading repairs
 * and cuts what it reads, while saving writes the text as given. The writer calls save for each
 * text it is due to write.
 */
#include "kit/notes/scratchpad_persistence.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/text.h"
#include "kit/notes/scratchpad.h"

#include <sys/stat.h>

#include <cerrno>

namespace orbly {

namespace fs = std::filesystem;

namespace {

// About 671 bytes for each of the 100,000 characters a note may hold.
constexpr std::size_t kMaxScratchpadBytes = 64 * 1024 * 1024;

}  // namespace

QString decodeNoteText(std::string_view bytes) {
    // The repair comes before decoding, and the cut comes last because it counts characters, not
    // bytes.
    const std::string repaired = text::repairedUtf8(bytes);
    return Scratchpad::clamp(QString::fromUtf8(repaired.data(), static_cast<qsizetype>(repaired.size())),
                             Scratchpad::maxLength);
}

ScratchpadPersistence::ScratchpadPersistence(fs::path fileURL) : fileURL(std::move(fileURL)) {}

fs::path ScratchpadPersistence::defaultFileURL(const fs::path& base) {
    return base / "Orbly" / "scratchpad.txt";
}

QString ScratchpadPersistence::load() const {
    const auto bytes = readFile(fileURL, kMaxScratchpadBytes, fileOps);
    // A failed read gives empty text as well, so the caller cannot tell it from a missing file.
    if (!bytes) {
        return {};
    }
    return decodeNoteText(*bytes);
}

std::expected<void, FileError> ScratchpadPersistence::save(const QString& text) const {
    if (text.isEmpty()) {
        struct stat info {};
        // lstat does not follow links, so a link whose target is gone still counts as there and is
        // removed.
        if (::lstat(fileURL.c_str(), &info) != 0) {
            return {};  // nothing to remove
        }
        return removeFile(fileURL, fileOps);
    }
    // A bare file name has no parent path, and so no folder to create.
    if (const fs::path folder = fileURL.parent_path(); !folder.empty()) {
        if (auto made = ensureDirectory(folder); !made) {
            return std::unexpected(made.error());
        }
    }
    // The view passed on only points into this array, which must live until the write returns.
    // Mode 0600 lets only the owner read and write the file.
    const QByteArray bytes = text.toUtf8();
    return writeFileAtomically(fileURL, std::string_view(bytes.constData(), bytes.size()), 0600, fileOps);
}

std::shared_ptr<ScratchpadPersistence::Writer> ScratchpadPersistence::makeWriter(ScratchpadPersistence persistence,
                                                                                 double delay, WriteRetryPolicy retry,
                                                                                 Writer::EventHandler onEvent,
                                                                                 std::shared_ptr<const Clock> clock) {
    // The lambda owns the persistence object, including its file calls, so the writer does not
    // depend on the caller's copy.
    auto write = [persistence = std::move(persistence)](const QString& text) -> std::expected<void, FileError> {
        auto saved = persistence.save(text);
        // The failure is logged here and still returned, so that the writer learns of it too.
        if (!saved) {
            logFailure(lcNotes(), QStringLiteral("failed to save scratchpad"),
                       QString::fromStdString(saved.error().description()));
        }
        return saved;
    };
    return Writer::create("app.corvana.orbly.scratchpad", delay, retry, std::move(onEvent), std::move(write),
                          std::move(clock));
}

}  // namespace orbly
