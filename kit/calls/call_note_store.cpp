/*
 * Keeps each note in a file whose name is computed from its key, with no index or cache, so every
 * call looks at the disk again. Reads share one strict UTF-8 reader and then the codec, which
 * accepts a damaged front matter. Writes share one path: make the folder, move an unreadable file
 * out of the way, clear old temporaries, then replace the target atomically. The full list and
 * pruning are built on one listing that reads every note file. Moving a note to another key saves
 * the new file before it removes the old one, so a failed save loses nothing.
 */
#include "kit/calls/call_note_store.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/atomic_file.h"
#include "kit/foundation/backup_exclusion.h"
#include "kit/foundation/c_number.h"
#include "kit/foundation/text.h"

#include <QStringDecoder>
#include <QTimeZone>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <optional>
#include <thread>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace orbly {

namespace fs = std::filesystem;

namespace {

// A note larger than this is not read (treated as unreadable).
constexpr std::size_t kMaxNoteBytes = 64u * 1024 * 1024;
// With the slug in ASCII, a file name has at most 60 + 1 + 16 + 3 = 80 bytes, which leaves room
// for the suffixes of aside copies and temporaries.
constexpr qsizetype kMaxSlugLength = 60;

// The name does not end in ".md", which is what keeps the script out of the listing and out of
// deleteAll().
const char kPrompterFile[] = "prompter.txt";

// Aside copies of files the store could not read, kept per file.
constexpr std::size_t kKeptAsideCopies = 5;

bool isSlugCharacter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'-' ||
           c == U'.' || c == U'_';
}

// The result is part of every file name, so any change here would make stored notes unfindable by
// key. The cast to unsigned char matters for non-ASCII keys: a negative char would be
// sign-extended and flip the upper bits too. The multiplication is meant to wrap at 64 bits.
std::uint64_t fnv1a(const QByteArray& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::optional<QDateTime> modificationDate(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // Nanoseconds are cut to whole milliseconds: 12 s and 345,678,901 ns give 12,345.
    const qint64 ms = static_cast<qint64>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

// The file as text; an error when it cannot be read or is not UTF-8 (EILSEQ). Decoding
// and checking are one pass.
std::expected<QString, FileError> readText(const fs::path& file) {
    auto bytes = readFile(file, kMaxNoteBytes);
    if (!bytes) {
        return std::unexpected(std::move(bytes.error()));
    }
    // Stateless makes a sequence cut off at the end of the file an error instead of input to be
    // continued. ConvertInitialBom keeps a leading byte order mark as a character in the text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The decoder call returns a lazy object, and the conversion to QString does the work. With
    // `auto` here, hasError() would be asked before anything was decoded.
    QString text = decoder(QByteArrayView(bytes->data(), static_cast<qsizetype>(bytes->size())));
    if (decoder.hasError()) {
        return std::unexpected(FileError{"read", EILSEQ, file.string()});
    }
    return text;
}

// The names the store writes in its folder: notes and the script.
bool isOwnFile(std::string_view name) {
    return name.ends_with(".md") || name == kPrompterFile;
}

// Runs work(begin, end) over [0, count) in contiguous slices: on the calling thread for small
// counts, else on up to four threads (the caller takes the first slice). A thread that cannot
// be started leaves its slice to the caller.
template <typename Work>
void readInSlices(std::size_t count, const Work& work) {
    constexpr std::size_t kPerThread = 256;
    // hardware_concurrency() may return 0 when the number is unknown.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // Fewer than 512 items stay on the calling thread. With 1000 items and enough cores, 1000 /
    // 256 gives 3 threads and slices of 334, 334 and 332.
    const std::size_t threads = std::min({std::size_t{4}, cores, std::max<std::size_t>(1, count / kPerThread)});
    if (threads <= 1) {
        work(0, count);
        return;
    }
    const std::size_t slice = (count + threads - 1) / threads;
    std::vector<std::thread> helpers;
    std::vector<std::pair<std::size_t, std::size_t>> leftOver;
    // Starts at the second slice; the first is the caller's.
    for (std::size_t begin = slice; begin < count; begin += slice) {
        const std::size_t end = std::min(count, begin + slice);
        try {
            helpers.emplace_back([&work, begin, end] { work(begin, end); });
        } catch (const std::system_error&) {
            leftOver.emplace_back(begin, end);
        }
    }
    work(0, std::min(count, slice));
    for (const auto& [begin, end] : leftOver) {
        work(begin, end);
    }
    // Each helper must be joined before returning: it uses `work` by reference, and destroying a
    // joinable std::thread terminates the program.
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

}  // namespace

CallNoteStore CallNoteStore::standard(const fs::path& base) {
    return CallNoteStore{base / "Orbly" / "Call Notes"};
}

// Only the hash tells keys apart; the slug is there to be readable. "a b" and "a/b" both give the
// slug "a-b" but hash differently, because the hash is taken from the unchanged key.
QString CallNoteStore::fileName(const QString& key) {
    QString slug;
    for (const char32_t c : key.toUcs4()) {
        if (isSlugCharacter(c)) {
            // A run of other characters becomes a single "-", since a second one is not added
            // after the first.
            slug.append(QChar(static_cast<char16_t>(c)));
        } else if (!slug.endsWith(u'-')) {
            slug.append(u'-');
        }
    }
    qsizetype start = 0;
    qsizetype end = slug.size();
    // Dropping dots at the start keeps the file from being a hidden one.
    auto trims = [&](qsizetype i) { return slug[i] == u'-' || slug[i] == u'.'; };
    while (start < end && trims(start)) {
        ++start;
    }
    while (end > start && trims(end - 1)) {
        --end;
    }
    slug = slug.sliced(start, end - start).left(kMaxSlugLength);
    // Reached by an empty key and by keys without a safe character, such as one wholly in Chinese.
    if (slug.isEmpty()) {
        slug = QStringLiteral("call");
    }
    return slug + u'-' + QStringLiteral("%1").arg(fnv1a(key.toUtf8()), 16, 16, QLatin1Char('0')) +
           QStringLiteral(".md");
}

fs::path CallNoteStore::fileURL(const QString& key) const {
    return directory / fileName(key).toStdString();
}

std::expected<void, FileError> CallNoteStore::ensureDirectory() const {
    if (auto made = ensurePrivateDirectory(directory);
        !made && made.error().step == PrivateDirectoryError::Step::create) {
        return std::unexpected(made.error().error);
    }
    // A file system without user attributes keeps no mark; that is no failure.
    backup_exclusion::exclude(directory);
    return {};
}

std::optional<CallNote> CallNoteStore::read(const fs::path& file, const QString& fallbackKey) const {
    auto text = readText(file);
    if (!text) {
        return std::nullopt;
    }
    // Most notes carry both dates: the file's own date is looked up only when needed.
    return CallNoteCodec::decode(std::move(*text), fallbackKey, [&] {
        // The file may be gone again since it was read, in which case the current time stands in.
        // The clock counts in seconds, hence the factor 1000.
        return modificationDate(file).value_or(
            QDateTime::fromMSecsSinceEpoch(saturatingInt64(std::round(clock->now() * 1000.0)), QTimeZone::utc()));
    });
}

std::expected<void, FileError> CallNoteStore::setAsideUnreadable(const fs::path& file) const {
    // Uses the same reader as load(), so a file counts as readable here exactly when its text
    // could be loaded. Such a file is simply replaced by the write that follows.
    const auto existing = readText(file);
    if (existing || existing.error().isMissing()) {
        return {};
    }
    // What the store could not read (another user's file, another encoding) is still the
    // user's: writing in its place would destroy it.
    struct stat info {};
    // lstat looks at a symbolic link itself, not at its target, so an unreadable link fails the
    // test for a regular file below and blocks the write. ENOENT means the file vanished after the
    // read, so the way is free.
    if (::lstat(file.c_str(), &info) != 0) {
        return errno == ENOENT ? std::expected<void, FileError>{}
                               : std::unexpected(FileError{"lstat", errno, file.string()});
    }
    if (!S_ISREG(info.st_mode)) {
        return std::unexpected(
            FileError{"save", 0, file.string(), "something the store cannot read is in the way and is kept"});
    }
    if (auto moved = moveAsideStamped(file, clock->now(), kKeptAsideCopies); !moved) {
        return std::unexpected(moved.error());
    }
    return {};
}

std::expected<void, FileError> CallNoteStore::write(const fs::path& file, const QString& text) const {
    if (auto ready = ensureDirectory(); !ready) {
        return ready;
    }
    // Must come before the atomic write, whose rename would replace the unreadable file.
    if (auto room = setAsideUnreadable(file); !room) {
        return room;
    }
    removeStaleTemporaries(file);
    // Written with mode 0600 whatever the umask.
    return writeFileAtomically(file, text.toStdString(), 0600);
}

std::optional<CallNote> CallNoteStore::load(const QString& key) const {
    return read(fileURL(key), key);
}

std::expected<void, FileError> CallNoteStore::save(const CallNote& note) const {
    return write(fileURL(note.key), CallNoteCodec::encode(note));
}

// For a stored note, the title, body and date passed in are ignored. A file that cannot be read
// counts as no note: save() moves it aside and a new note takes its name.
std::expected<CallNote, FileError> CallNoteStore::loadOrCreate(const QString& key, const QString& title,
                                                               const QString& body, const QDateTime& now) const {
    if (auto stored = load(key)) {
        return std::move(*stored);
    }
    CallNote note(key, title, now, now, body);
    if (auto saved = save(note); !saved) {
        return std::unexpected(saved.error());
    }
    return note;
}

QList<CallNoteStore::Entry> CallNoteStore::entries() const {
    struct Sorted {
        Entry entry;
        std::string key;  // NFC UTF-8: its bytes order as code points
    };
    // What writes cut short (kill -9, power loss) left behind.
    removeStaleTemporaries(directory, isOwnFile);
    std::error_code error;
    fs::directory_iterator it(directory, error);
    // A missing folder ends here too, and gives an empty list.
    if (error) {
        return {};
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& item : it) {
        // Aside copies end in ".corrupt", so they are not listed as notes.
        if (item.path().extension() == ".md") {
            files.push_back(item.path());
        }
    }

    // Listing runs on the caller's (main) thread and is bound by reading and decoding every
    // note, so large folders are read in slices on a few threads, joined before returning.
    std::vector<std::optional<Sorted>> found(files.size());
    // Each call writes only to its own slots of `found`, whose size is fixed beforehand, so the
    // threads need no lock. A slot stays empty when its file cannot be read.
    const auto readSlice = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            auto note = read(files[i], QString::fromStdString(files[i].stem().string()));
            if (!note) {
                continue;
            }
            std::string key = note->key.toStdString();
            // Pure ASCII is already in NFC, so normalising is skipped for it. The note keeps its
            // key as stored; only this sort key is normalised.
            if (std::any_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
                key = text::nfc(key);
            }
            found[i] = Sorted{Entry{std::move(*note), files[i]}, std::move(key)};
        }
    };
    readInSlices(files.size(), readSlice);

    std::vector<Sorted> sorted;
    sorted.reserve(found.size());
    for (std::optional<Sorted>& item : found) {
        if (item) {
            sorted.push_back(std::move(*item));
        }
    }
    // std::string compares its bytes as unsigned, which for UTF-8 is code point order. Files with
    // equal dates and equal keys come in no fixed order.
    std::sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
        if (a.entry.note.updatedAt != b.entry.note.updatedAt) {
            return a.entry.note.updatedAt > b.entry.note.updatedAt;
        }
        return a.key < b.key;
    });
    QList<Entry> result;
    result.reserve(static_cast<qsizetype>(sorted.size()));
    for (Sorted& item : sorted) {
        result.append(std::move(item.entry));
    }
    return result;
}

QList<CallNote> CallNoteStore::all() const {
    QList<Entry> listed = entries();
    QList<CallNote> notes;
    notes.reserve(listed.size());
    for (Entry& entry : listed) {
        notes.append(std::move(entry.note));
    }
    return notes;
}

void CallNoteStore::remove(const QString& key) const {
    (void)removeFile(fileURL(key));
}

void CallNoteStore::deleteAll() const {
    std::error_code error;
    fs::directory_iterator it(directory, error);
    if (error) {
        return;
    }
    // The notes, and every copy of one: those kept aside ("<name>.md.<time>.corrupt") and
    // what a write cut short left (".<name>.md.<hex>.tmp").
    const auto isNoteOrCopy = [](const std::string& name) {
        const auto endsWith = [&name](std::string_view end) {
            return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
        };
        // "x.md.<time>.corrupt" matches, while an aside copy of the script has no ".md." in its
        // name and stays.
        const bool copy = name.find(".md.") != std::string::npos && (endsWith(".corrupt") || endsWith(".tmp"));
        return endsWith(".md") || copy;
    };
    // Paths are gathered first because it is unspecified whether a directory iterator notices
    // files removed while it runs.
    std::vector<fs::path> files;
    for (const fs::directory_entry& item : it) {
        if (!item.is_directory() && isNoteOrCopy(item.path().filename().string())) {
            files.push_back(item.path());
        }
    }
    for (const fs::path& file : files) {
        (void)removeFile(file);
    }
}

QList<QString> CallNoteStore::prune(CallNoteRetention retention, const QDateTime& now,
                                    const QSet<QString>& protectedKeys) const {
    const auto dayCount = days(retention);
    // With `never`, the folder is not even read.
    if (!dayCount) {
        return {};
    }
    // For `month` this is 30 * 86400 = 2,592,000 seconds back. The comparison below is strict, so
    // a note updated exactly at the cutoff stays.
    const QDateTime cutoff = now.addSecs(-*dayCount * 86400);
    QList<QString> removed;
    for (const Entry& entry : entries()) {
        if (entry.note.updatedAt < cutoff && !protectedKeys.contains(entry.note.key)) {
            // The file this note came from: a stale copy never takes the live note of
            // its key with it.
            (void)removeFile(entry.file);
            removed.append(entry.note.key);
        }
    }
    return removed;
}

std::expected<std::optional<CallNote>, FileError> CallNoteStore::rekey(const QString& oldKey, const QString& newKey,
                                                                       const QString& untouchedBody,
                                                                       const QDateTime& now) const {
    // Needed for more than speed: with equal keys, the code below would append the note to itself
    // and then remove its only file.
    if (oldKey == newKey) {
        return load(newKey);
    }
    const auto old = load(oldKey);
    // With no readable note under the old key, the result is whatever the new key holds, possibly
    // nothing.
    if (!old) {
        return load(newKey);
    }
    auto target = load(newKey);
    if (!target) {
        // The title and creation date move along unchanged; the new update date restarts the
        // retention period.
        CallNote moved = *old;
        moved.key = newKey;
        moved.updatedAt = now;
        if (auto saved = save(moved); !saved) {
            return std::unexpected(saved.error());
        }
        // Only after the save has succeeded, since until then the old file is the only copy.
        remove(oldKey);
        return std::optional<CallNote>(std::move(moved));
    }
    if (!old->isUntouched(untouchedBody)) {
        QString body = target->body;
        // Cutting trailing line feeds leaves exactly one blank line before the rule: "A\n\n" and
        // "B" become "A\n\n---\n\nB".
        while (body.endsWith(u'\n')) {
            body.chop(1);
        }
        target->body = body + QStringLiteral("\n\n---\n\n") + old->body;
        target->updatedAt = now;
        if (auto saved = save(*target); !saved) {
            return std::unexpected(saved.error());
        }
    }
    // Also reached when the old note was untouched; the target is then returned as stored, with
    // its old update date.
    remove(oldKey);
    return target;
}

std::optional<QString> CallNoteStore::loadPrompterScript() const {
    auto text = readText(directory / kPrompterFile);
    if (!text) {
        return std::nullopt;
    }
    return std::move(*text);
}

std::expected<void, FileError> CallNoteStore::savePrompterScript(const QString& text) const {
    // Takes the same path as notes, so an unreadable script is moved aside and not overwritten.
    return write(directory / kPrompterFile, text);
}

}  // namespace orbly
