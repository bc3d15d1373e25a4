#pragma once

#include "kit/foundation/debounced_writer.h"
#include "kit/foundation/file_ops.h"
#include "kit/foundation/uuid.h"
#include "kit/notes/note_book.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orbly {

// The notes folder: "index.json" with the order and the selection, and one Markdown
// file per note named "<UUID>.md". Saves touch only the files of notes that changed.
struct NotesPersistence {
    using Writer = DebouncedWriter<NoteBook, FileError>;

    // The content of "index.json".
    struct Index {
        std::int64_t version = 1;
        std::vector<Uuid> order;
        std::optional<Uuid> selected;

        // Compact, keys sorted: {"order":[…],"selected":"…","version":1}.
        std::string encode() const;
        // "version" and "order" required, "selected" optional, other keys ignored.
        static std::optional<Index> decode(std::string_view bytes);

        bool operator==(const Index&) const = default;
    };

    // A note file the load could not take as it is: its whole bytes were copied aside
    // ("<name>.corrupt" beside it) before the note took them repaired or cut.
    struct SetAside {
        enum class Reason { notUtf8, tooLong };
        Reason reason = Reason::notUtf8;
        std::filesystem::path copy;
        bool operator==(const SetAside&) const = default;
    };

    std::filesystem::path directory;
    std::optional<std::filesystem::path> legacyFile;
    // The file calls, replaceable so tests can make one fail.
    FileOps fileOps = FileOps::system();

    NotesPersistence(std::filesystem::path directory, std::optional<std::filesystem::path> legacyFile = std::nullopt);

    // base/"Orbly"/"Notes".
    static std::filesystem::path defaultDirectory(const std::filesystem::path& base);
    // The file of a note: "<UUID in upper case>.md" in the folder.
    std::filesystem::path noteFile(const Uuid& id) const;

    // Never fails: an unreadable index counts as missing, unreadable notes are skipped,
    // and a legacy scratchpad moves into the folder when the folder has no notes. A file
    // that is not UTF-8 or holds more than a note may is copied aside whole first, and its
    // note's file then holds what the note holds; one whose copy cannot be written is
    // skipped and left as it is. What was set aside is added to `setAside`.
    NoteBook load(std::vector<SetAside>* setAside = nullptr) const;
    // Writes the notes that differ from `previous` (all without it), removes the files
    // of notes that `previous` had and the book has not, and rewrites the index. Stops
    // at the first failed folder creation or write.
    std::expected<void, FileError> save(const NoteBook& book, const NoteBook* previous = nullptr) const;

    // A writer whose saves compare against the last book saved successfully (at first
    // `initial`) and log failures as "Orbly: failed to save notes: …".
    static std::shared_ptr<Writer> makeWriter(NotesPersistence persistence, NoteBook initial, double delay,
                                              WriteRetryPolicy retry, Writer::EventHandler onEvent = {},
                                              std::shared_ptr<const Clock> clock = SystemClock::shared());
};

}  // namespace orbly
