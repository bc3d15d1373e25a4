#pragma once

#include "kit/foundation/file_ops.h"
#include "kit/transcripts/transcript_document.h"
#include "kit/transcripts/transcript_retention.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orbly {

// Saved call transcripts: one folder per transcript under `root`, named by its id in upper
// case (0700, marked excluded from backups), holding "transcript.json" (0600). A plain
// value: every operation goes straight to the file system, and its owner calls it from one
// thread at a time. Names in the root that are not UUID texts are ignored. The temporary
// files of saves cut short are removed when their transcript is next read or saved.
struct TranscriptStore {
    // An id that is not a UUID text, or a write that did not reach its place (the cause
    // says which step failed).
    struct StoreError {
        enum class Kind { invalidID, fileWriteUnknown };
        Kind kind = Kind::invalidID;
        std::optional<FileError> cause;  // fileWriteUnknown

        static StoreError invalidID() { return {Kind::invalidID, std::nullopt}; }
        static StoreError fileWriteUnknown(FileError cause) { return {Kind::fileWriteUnknown, std::move(cause)}; }

        std::string description() const;
        bool operator==(const StoreError&) const = default;
    };

    // What an operation can fail with: the store's own error, the file system's (creating
    // folders, reading, removing), or the document's coding error.
    struct Error {
        std::variant<StoreError, FileError, TranscriptDocument::CodingError> value;

        std::string description() const;
        bool operator==(const Error&) const = default;
    };

    static const QString fileName;  // "transcript.json"

    std::filesystem::path root;
    // The calls of the atomic write, replaceable in tests.
    FileOps fileOps = FileOps::system();

    explicit TranscriptStore(std::filesystem::path root, FileOps fileOps = FileOps::system());

    // `base`/Orbly/Call Notes/Transcripts. The app passes the folder above its data folder
    // (the parent of appFolder()).
    static std::filesystem::path defaultRoot(const std::filesystem::path& base);
    // A UUID in the 8-4-4-4-12 form, either case; nothing around it, no braces.
    static bool isValidID(QStringView id);

    std::expected<std::filesystem::path, StoreError> folder(QStringView id) const;
    std::expected<std::filesystem::path, StoreError> fileURL(QStringView id) const;

    // Creates the root and the transcript's folder as needed, writes ".transcript.json.<UUID>.tmp"
    // there (0600) and renames it over "transcript.json"; a failed save leaves an earlier
    // file as it was.
    std::expected<void, Error> save(const TranscriptDocument& document) const;
    std::expected<TranscriptDocument, Error> load(QStringView id) const;
    // The valid names in the root as written on disk, in listing order; empty when the root
    // cannot be listed.
    QStringList ids() const;
    // Every transcript, latest start first: an unreadable one as such (`unreadable`, dated
    // by its file), its file set aside as "transcript.json.corrupt" when it does not decode
    // (one of a newer version stays where it is).
    std::vector<TranscriptIndexEntry> index() const;
    // The store's delete (a keyword): removes the transcript's folder with everything in
    // it; a missing folder is no failure.
    std::expected<void, Error> remove(QStringView id) const;
    // Removes every transcript, passing over failures; the number removed.
    int deleteAll() const;
    // Removes the transcripts whose retention date (effective end, or for an unreadable one
    // its file's date, set aside or not) plus the period is at or before `now`; their ids in
    // ascending order.
    QStringList prune(TranscriptRetention retention, const QDateTime& now) const;
    // The modification date of the transcript's file, else of its folder; none for an
    // invalid id or when neither can be read.
    std::optional<QDateTime> fileDate(QStringView id) const;
    std::optional<QDateTime> nextExpiry(TranscriptRetention retention, const QDateTime& now) const;
    // Gives every readable transcript without an end, other than `except` (any letter
    // case), its effective end and saves it; the ids saved, in ascending order.
    QStringList closeUnfinished(const std::optional<QString>& except = std::nullopt) const;

private:
    std::expected<void, Error> saveInto(const std::filesystem::path& target, const TranscriptDocument& document) const;
};

}  // namespace orbly
