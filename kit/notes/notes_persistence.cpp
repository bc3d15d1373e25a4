#include "kit/notes/notes_persistence.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/json.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/text.h"
#include "kit/notes/scratchpad.h"
#include "kit/notes/scratchpad_persistence.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

namespace orbly {

namespace fs = std::filesystem;

namespace {

// Notes are at most 100,000 characters; a file far larger than that is not a note.
constexpr std::size_t kMaxNoteFileBytes = 64 * 1024 * 1024;
constexpr std::size_t kMaxIndexBytes = 1024 * 1024;

std::vector<Uuid> noteFileIDs(const fs::path& directory) {
    std::vector<Uuid> ids;
    std::error_code error;
    fs::directory_iterator it(directory, error);
    if (error) {
        return ids;
    }
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            break;
        }
        const std::string name = it->path().filename().string();
        if (name.size() <= 3 || !name.ends_with(".md")) {
            continue;
        }
        if (const auto id = Uuid::parse(std::string_view(name).substr(0, name.size() - 3))) {
            ids.push_back(*id);
        }
    }
    std::sort(ids.begin(), ids.end(),
              [](const Uuid& a, const Uuid& b) { return a.toString() < b.toString(); });
    return ids;
}

struct TakenText {
    QString text;
    // The file's bytes were copied aside: the note holds them repaired or cut.
    bool changed = false;
};

// The note a file's bytes give, copied aside first when the note cannot hold them as they
// are; nothing when the copy could not be made (the file then stays untouched).
std::optional<TakenText> takeNoteText(const fs::path& file, const std::string& bytes, const FileOps& ops,
                                    std::vector<NotesPersistence::SetAside>* setAside) {
    using Reason = NotesPersistence::SetAside::Reason;
    const bool utf8 = text::isValidUtf8(bytes);
    const std::string repaired = utf8 ? std::string() : text::repairedUtf8(bytes);
    const std::string_view valid = utf8 ? std::string_view(bytes) : std::string_view(repaired);
    QString whole = QString::fromUtf8(valid.data(), static_cast<qsizetype>(valid.size()));
    const bool tooLong = whole.size() > Scratchpad::maxLength && Scratchpad::characterCount(whole) > Scratchpad::maxLength;
    if (utf8 && !tooLong) {
        return TakenText{std::move(whole), false};
    }
    const fs::path copy = file.parent_path() / (file.filename().string() + ".corrupt");
    if (auto written = writeFileAtomically(copy, bytes, 0600, ops); !written) {
        logFailure(lcNotes(), QStringLiteral("failed to keep a note file aside"),
                   QString::fromStdString(written.error().description()));
        return std::nullopt;
    }
    if (setAside) {
        setAside->push_back({utf8 ? Reason::tooLong : Reason::notUtf8, copy});
    }
    return TakenText{tooLong ? Scratchpad::clamp(whole, Scratchpad::maxLength) : whole, true};
}

}  // namespace

std::string NotesPersistence::Index::encode() const {
    nlohmann::json orderArray = nlohmann::json::array();
    for (const Uuid& id : order) {
        orderArray.push_back(id.toString());
    }
    nlohmann::json object = nlohmann::json::object();
    object["order"] = std::move(orderArray);
    if (selected) {
        object["selected"] = selected->toString();
    }
    object["version"] = version;
    // Only strings of UUIDs and integers: the writer cannot fail on them.
    return writeJson(object).value_or(std::string());
}

std::optional<NotesPersistence::Index> NotesPersistence::Index::decode(std::string_view bytes) {
    const auto parsed = parseJson(bytes);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    Index index;
    const auto version = jsonInt64(*parsed, "version");
    const auto order = jsonArray(*parsed, "order");
    if (!version || !order) {
        return std::nullopt;
    }
    index.version = *version;
    for (const auto& element : *order) {
        if (!element.is_string()) {
            return std::nullopt;
        }
        const auto id = Uuid::parse(element.get_ref<const std::string&>());
        if (!id) {
            return std::nullopt;
        }
        index.order.push_back(*id);
    }
    if (const auto it = parsed->find("selected"); it != parsed->end() && !it->is_null()) {
        if (!it->is_string()) {
            return std::nullopt;
        }
        index.selected = Uuid::parse(it->get_ref<const std::string&>());
        if (!index.selected) {
            return std::nullopt;
        }
    }
    return index;
}

NotesPersistence::NotesPersistence(fs::path directory, std::optional<fs::path> legacyFile)
    : directory(std::move(directory)), legacyFile(std::move(legacyFile)) {}

fs::path NotesPersistence::defaultDirectory(const fs::path& base) {
    return base / "Orbly" / "Notes";
}

fs::path NotesPersistence::noteFile(const Uuid& id) const {
    return directory / (id.toString() + ".md");
}

NoteBook NotesPersistence::load(std::vector<SetAside>* setAside) const {
    // What a save cut short by a crash left behind: only the temporaries of our own files.
    removeStaleTemporaries(
        directory,
        [](std::string_view target) {
            return target == "index.json" ||
                   (target.size() > 3 && target.ends_with(".md") && Uuid::parse(target.substr(0, target.size() - 3)));
        },
        fileOps);
    std::optional<Index> index;
    if (const auto bytes = readFile(directory / "index.json", kMaxIndexBytes, fileOps)) {
        index = Index::decode(*bytes);
    }

    std::vector<Uuid> loadOrder = index ? index->order : std::vector<Uuid>{};
    for (const Uuid& id : noteFileIDs(directory)) {
        if (!index || std::find(index->order.begin(), index->order.end(), id) == index->order.end()) {
            loadOrder.push_back(id);
        }
    }

    std::vector<Note> notes;
    for (const Uuid& id : loadOrder) {
        // The book keeps the first ten distinct notes: files past them stay untouched.
        if (notes.size() == static_cast<std::size_t>(NoteBook::maxNotes)) {
            break;
        }
        if (std::any_of(notes.begin(), notes.end(), [&id](const Note& note) { return note.id == id; })) {
            continue;
        }
        const fs::path file = noteFile(id);
        const auto bytes = readFile(file, kMaxNoteFileBytes, fileOps);
        if (!bytes) {
            continue;
        }
        const auto taken = takeNoteText(file, *bytes, fileOps, setAside);
        if (!taken) {
            continue;
        }
        notes.emplace_back(id, taken->text);
        // The file now holds the note as the app keeps it, so that no later save differs
        // from the disk unseen; should this fail, the copy aside still holds the original.
        if (taken->changed) {
            const QByteArray kept = notes.back().text.toUtf8();
            (void)writeFileAtomically(file, std::string_view(kept.constData(), kept.size()), 0600, fileOps);
        }
    }

    if (notes.empty() && legacyFile) {
        const auto bytes = readFile(*legacyFile, kMaxNoteFileBytes, fileOps);
        const auto taken = bytes ? takeNoteText(*legacyFile, *bytes, fileOps, setAside) : std::nullopt;
        if (taken) {
            NoteBook book({Note(Uuid::random(), taken->text)});
            // The old file goes only once its text is safely in the folder.
            if (save(book)) {
                (void)removeFile(*legacyFile, fileOps);
            }
            return book;
        }
    }

    return NoteBook(std::move(notes), index ? index->selected : std::nullopt);
}

std::expected<void, FileError> NotesPersistence::save(const NoteBook& book, const NoteBook* previous) const {
    if (auto made = ensureDirectory(directory); !made) {
        return std::unexpected(made.error());
    }
    (void)::chmod(directory.c_str(), 0700);

    for (const Note& note : book.notes()) {
        const fs::path file = noteFile(note.id);
        if (previous) {
            // An unchanged note is skipped only while its file is there: the book a writer
            // starts from may never have reached the disk (a failed first save of a migrated
            // scratchpad), and skipping it then would leave the index naming a missing file.
            const auto before = previous->note(note.id);
            struct stat info {};
            if (before && before->text == note.text && ::lstat(file.c_str(), &info) == 0) {
                continue;
            }
        }
        const QByteArray bytes = note.text.toUtf8();
        if (auto written = writeFileAtomically(file, std::string_view(bytes.constData(), bytes.size()), 0600, fileOps);
            !written) {
            return std::unexpected(written.error());
        }
        (void)::chmod(file.c_str(), 0600);
    }

    if (previous) {
        for (const Note& note : previous->notes()) {
            if (!book.note(note.id)) {
                (void)removeFile(noteFile(note.id), fileOps);
            }
        }
    }

    Index index;
    for (const Note& note : book.notes()) {
        index.order.push_back(note.id);
    }
    index.selected = book.selectedID();
    const fs::path indexFile = directory / "index.json";
    if (auto written = writeFileAtomically(indexFile, index.encode(), 0600, fileOps); !written) {
        return std::unexpected(written.error());
    }
    (void)::chmod(indexFile.c_str(), 0600);
    return {};
}

std::shared_ptr<NotesPersistence::Writer> NotesPersistence::makeWriter(NotesPersistence persistence, NoteBook initial,
                                                                       double delay, WriteRetryPolicy retry,
                                                                       Writer::EventHandler onEvent,
                                                                       std::shared_ptr<const Clock> clock) {
    // The book the last successful save wrote; only the writer's queue touches it.
    auto lastWritten = std::make_shared<NoteBook>(std::move(initial));
    auto write = [persistence = std::move(persistence), lastWritten](const NoteBook& book)
        -> std::expected<void, FileError> {
        if (auto saved = persistence.save(book, lastWritten.get()); !saved) {
            logFailure(lcNotes(), QStringLiteral("failed to save notes"),
                       QString::fromStdString(saved.error().description()));
            return saved;
        }
        *lastWritten = book;
        return {};
    };
    return Writer::create("app.corvana.orbly.notes", delay, retry, std::move(onEvent), std::move(write),
                          std::move(clock));
}

}  // namespace orbly
