#pragma once

#include "kit/foundation/debounced_writer.h"
#include "kit/foundation/file_ops.h"

#include <QString>

#include <expected>
#include <filesystem>
#include <memory>

namespace orbly {

// The single-file scratchpad of earlier versions ("scratchpad.txt"). Only read now, by the
// notes folder's migration; the writer stays for completeness.
struct ScratchpadPersistence {
    using Writer = DebouncedWriter<QString, FileError>;

    std::filesystem::path fileURL;
    FileOps fileOps = FileOps::system();

    explicit ScratchpadPersistence(std::filesystem::path fileURL);

    // base/"Orbly"/"scratchpad.txt".
    static std::filesystem::path defaultFileURL(const std::filesystem::path& base);

    // The text, repaired UTF-8, cut to 100,000 characters; empty when unreadable.
    QString load() const;
    // Writes a non-empty text atomically; an empty text removes the file.
    std::expected<void, FileError> save(const QString& text) const;

    static std::shared_ptr<Writer> makeWriter(ScratchpadPersistence persistence, double delay,
                                              WriteRetryPolicy retry, Writer::EventHandler onEvent = {},
                                              std::shared_ptr<const Clock> clock = SystemClock::shared());
};

// Bytes read from a notes file as text: invalid UTF-8 becomes U+FFFD, cut to the notes'
// length limit.
QString decodeNoteText(std::string_view bytes);

}  // namespace orbly
