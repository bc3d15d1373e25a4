#include "kit/transcripts/transcript_store.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/backup_exclusion.h"
#include "kit/foundation/uuid.h"

#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace orbly {

namespace fs = std::filesystem;

namespace {

// A transcript larger than this is not read (it counts as unreadable).
constexpr std::size_t kMaxTranscriptBytes = 64u * 1024 * 1024;

// Creates a missing folder 0700 and marks it excluded from backups; an existing one is
// tightened to 0700. Only a failure to create counts.
std::expected<void, FileError> ensureFolder(const fs::path& path) {
    std::error_code error;
    const bool existed = fs::is_directory(path, error);
    if (auto made = ensurePrivateDirectory(path); !made && made.error().step == PrivateDirectoryError::Step::create) {
        return std::unexpected(made.error().error);
    }
    if (!existed) {
        backup_exclusion::exclude(path);
    }
    return {};
}

std::optional<QDateTime> modified(const fs::path& path) {
    std::error_code error;
    const auto time = fs::last_write_time(path, error);
    if (error) {
        return std::nullopt;
    }
    const auto since1970 = std::chrono::file_clock::to_sys(time).time_since_epoch();
    return QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(since1970).count(),
                                          QTimeZone::utc());
}

TranscriptStore::Error storeError(TranscriptStore::StoreError error) {
    return TranscriptStore::Error{std::move(error)};
}

// ".transcript.json.<UUID>.tmp": the temporary file of a save.
std::string temporaryName() {
    return "." + TranscriptStore::fileName.toStdString() + "." + Uuid::random().toString() + ".tmp";
}

bool isTemporaryName(std::string_view name) {
    const std::string prefix = "." + TranscriptStore::fileName.toStdString() + ".";
    constexpr std::string_view suffix = ".tmp";
    return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix) &&
           Uuid::parse(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size())).has_value();
}

// What a save cut short (kill -9, power loss) left in a transcript's folder.
void removeLeftovers(const fs::path& folder, const FileOps& ops) {
    removeStaleNamedTemporaries(folder, isTemporaryName, ops);
}

// Reads and decodes the transcript in `folder`.
std::expected<TranscriptDocument, TranscriptStore::Error> readFrom(const fs::path& folder, const FileOps& ops) {
    removeLeftovers(folder, ops);
    auto bytes = readFile(folder / TranscriptStore::fileName.toStdString(), kMaxTranscriptBytes, ops);
    if (!bytes) {
        return std::unexpected(TranscriptStore::Error{std::move(bytes.error())});
    }
    auto document = TranscriptDocument::decode(*bytes);
    if (!document) {
        return std::unexpected(TranscriptStore::Error{std::move(document.error())});
    }
    return std::move(*document);
}

std::expected<void, TranscriptStore::Error> removeFolder(const fs::path& folder) {
    std::error_code error;
    fs::remove_all(folder, error);
    if (error) {
        return std::unexpected(TranscriptStore::Error{FileError{"remove", error.value(), folder.string()}});
    }
    return {};
}

// "transcript.json.corrupt": where a file that does not decode is set aside.
fs::path asidePath(const fs::path& folder) {
    return folder / (TranscriptStore::fileName.toStdString() + ".corrupt");
}

std::optional<QDateTime> fileDateIn(const fs::path& folder) {
    const fs::path file = folder / TranscriptStore::fileName.toStdString();
    std::error_code error;
    if (fs::exists(file, error)) {
        return modified(file);
    }
    // A set-aside file keeps its own date through the rename.
    const fs::path aside = asidePath(folder);
    return modified(fs::exists(aside, error) ? aside : folder);
}

// The folder's transcript did not read: a file that does not decode is set aside (over an
// older aside copy, the only thing ever replaced), so no save replaces it and the user still
// has it; one of a newer version, or one the system would not let us read, stays where it
// is. None for a folder with no transcript file at all (a first save cut short).
std::optional<TranscriptIndexEntry> unreadableEntry(const QString& id, const fs::path& folder,
                                                    const TranscriptStore::Error& error) {
    const fs::path file = folder / TranscriptStore::fileName.toStdString();
    std::error_code ignored;
    const bool present = fs::exists(file, ignored);
    if (!present && !fs::exists(asidePath(folder), ignored)) {
        return std::nullopt;
    }
    const auto* coding = std::get_if<TranscriptDocument::CodingError>(&error.value);
    const auto* problem = coding ? std::get_if<TranscriptDocument::DecodingProblem>(&coding->value) : nullptr;
    const bool newer = problem && problem->kind == TranscriptDocument::DecodingProblem::Kind::unsupportedVersion;
    if (present && coding && !newer) {
        fs::rename(file, asidePath(folder), ignored);
    }
    const auto date = fileDateIn(folder);
    return TranscriptIndexEntry::unreadableAt(id, date.value_or(QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc())));
}

}  // namespace

const QString TranscriptStore::fileName = QStringLiteral("transcript.json");

std::string TranscriptStore::StoreError::description() const {
    if (kind == Kind::invalidID) {
        return "the transcript id is not a UUID";
    }
    return "the transcript could not be written" + (cause ? ": " + cause->description() : std::string());
}

std::string TranscriptStore::Error::description() const {
    return std::visit([](const auto& error) { return error.description(); }, value);
}

TranscriptStore::TranscriptStore(fs::path root, FileOps fileOps) : root(std::move(root)), fileOps(std::move(fileOps)) {}

fs::path TranscriptStore::defaultRoot(const fs::path& base) {
    return base / "Orbly" / "Call Notes" / "Transcripts";
}

bool TranscriptStore::isValidID(QStringView id) {
    // The parser takes exactly the canonical form in either case.
    return Uuid::parse(id.toString().toStdString()).has_value();
}

std::expected<fs::path, TranscriptStore::StoreError> TranscriptStore::folder(QStringView id) const {
    if (!isValidID(id)) {
        return std::unexpected(StoreError::invalidID());
    }
    return root / id.toString().toUpper().toStdString();
}

std::expected<fs::path, TranscriptStore::StoreError> TranscriptStore::fileURL(QStringView id) const {
    auto path = folder(id);
    if (!path) {
        return path;
    }
    return *path / fileName.toStdString();
}

std::expected<void, TranscriptStore::Error> TranscriptStore::save(const TranscriptDocument& document) const {
    const auto target = folder(document.id);
    if (!target) {
        return std::unexpected(storeError(target.error()));
    }
    return saveInto(*target, document);
}

std::expected<void, TranscriptStore::Error> TranscriptStore::saveInto(const fs::path& target,
                                                                      const TranscriptDocument& document) const {
    for (const fs::path& path : {root, target}) {
        if (auto ready = ensureFolder(path); !ready) {
            return std::unexpected(Error{std::move(ready.error())});
        }
    }
    auto bytes = document.encoded();
    if (!bytes) {
        return std::unexpected(Error{std::move(bytes.error())});
    }
    removeLeftovers(target, fileOps);
    if (auto written = writeFileAtomically(target / fileName.toStdString(), *bytes, 0600, fileOps, temporaryName());
        !written) {
        return std::unexpected(storeError(StoreError::fileWriteUnknown(std::move(written.error()))));
    }
    backup_exclusion::exclude(target);
    return {};
}

std::expected<TranscriptDocument, TranscriptStore::Error> TranscriptStore::load(QStringView id) const {
    const auto path = folder(id);
    if (!path) {
        return std::unexpected(storeError(path.error()));
    }
    return readFrom(*path, fileOps);
}

QStringList TranscriptStore::ids() const {
    QStringList result;
    std::error_code error;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const QString name = QString::fromStdString(it->path().filename().string());
        if (isValidID(name)) {
            result.append(name);
        }
    }
    return result;
}

// Operations over every transcript work on the folder as named on disk, so a folder in
// other letters than ours is read, closed and removed where it is.

std::vector<TranscriptIndexEntry> TranscriptStore::index() const {
    std::vector<TranscriptIndexEntry> entries;
    for (const QString& id : ids()) {
        const fs::path folder = root / id.toStdString();
        if (auto document = readFrom(folder, fileOps)) {
            entries.emplace_back(*document);
        } else if (auto unreadable = unreadableEntry(id, folder, document.error())) {
            entries.push_back(std::move(*unreadable));
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TranscriptIndexEntry& a, const TranscriptIndexEntry& b) { return a.startedAt > b.startedAt; });
    return entries;
}

std::expected<void, TranscriptStore::Error> TranscriptStore::remove(QStringView id) const {
    const auto path = folder(id);
    if (!path) {
        return std::unexpected(storeError(path.error()));
    }
    return removeFolder(*path);
}

int TranscriptStore::deleteAll() const {
    int removed = 0;
    for (const QString& id : ids()) {
        if (removeFolder(root / id.toStdString())) {
            ++removed;
        }
    }
    return removed;
}

QStringList TranscriptStore::prune(TranscriptRetention retention, const QDateTime& now) const {
    if (retention == TranscriptRetention::never) {
        return {};
    }
    QStringList removed;
    for (const QString& id : ids()) {
        const fs::path path = root / id.toStdString();
        const auto document = readFrom(path, fileOps);
        // A damaged transcript ages by its file, so it does not stay for ever.
        const auto date = document ? std::optional(document->effectiveEnd()) : fileDateIn(path);
        if (date && isExpired(retention, *date, now) && removeFolder(path)) {
            removed.append(id);
        }
    }
    removed.sort();
    return removed;
}

std::optional<QDateTime> TranscriptStore::fileDate(QStringView id) const {
    const auto path = folder(id);
    if (!path) {
        return std::nullopt;
    }
    return fileDateIn(*path);
}

std::optional<QDateTime> TranscriptStore::nextExpiry(TranscriptRetention retention, const QDateTime& now) const {
    return orbly::nextExpiry(retention, index(), now);
}

QStringList TranscriptStore::closeUnfinished(const std::optional<QString>& except) const {
    QStringList closed;
    for (const QString& id : ids()) {
        if (except && id.compare(*except, Qt::CaseInsensitive) == 0) {
            continue;
        }
        const fs::path path = root / id.toStdString();
        auto document = readFrom(path, fileOps);
        if (!document || document->endedAt) {
            continue;
        }
        document->endedAt = document->effectiveEnd();
        if (saveInto(path, *document)) {
            closed.append(id);
        }
    }
    closed.sort();
    return closed;
}

}  // namespace orbly
