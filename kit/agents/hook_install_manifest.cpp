/*
 * Turns the stored record of installed hooks into a map and back, and writes backup copies of the
 * agents' settings files. Decoding and encoding are all or nothing: one bad entry empties the
 * decoded manifest, and one unwritable date stops the encoding. They work on bytes in memory,
 * while the backup path goes to disk through the FileOps table and an exclusive rename. An install
 * combines these steps by passing the written backup's path and the earlier entry to the function
 * that builds the new entry, which is then stored under the agent's key.
 */
#include "kit/agents/hook_install_manifest.h"

#include "kit/foundation/atomic_file.h"
#include "kit/foundation/c_number.h"
#include "kit/foundation/iso8601.h"
#include "kit/foundation/json.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace orbly {

namespace fs = std::filesystem;

namespace {

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// A missing or mistyped field, or a date or record that does not decode, rejects the entry, and
// decode() then gives up the whole manifest.
std::optional<AgentHookManifest::Entry> decodeEntry(const nlohmann::json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto hookPath = jsonString(object, "hookPath");
    const auto installedAt = jsonString(object, "installedAt");
    const auto record = jsonObject(object, "record");
    if (!hookPath || !installedAt || !record) {
        return std::nullopt;
    }
    const auto date = parseIso8601(*installedAt);
    const auto decodedRecord = HookInstallRecord::fromJson(*record);
    if (!date || !decodedRecord) {
        return std::nullopt;
    }
    AgentHookManifest::Entry entry{fromStd(*hookPath), *decodedRecord, std::nullopt, *date};
    // A null backup path reads as none, like a missing one.
    const auto backup = object.find("backupPath");
    if (backup != object.end() && !backup->is_null()) {
        // Only null counts as no backup. A number or other type here rejects the entry instead of
        // quietly losing the path.
        if (!backup->is_string()) {
            return std::nullopt;
        }
        entry.backupPath = fromStd(backup->get<std::string>());
    }
    return entry;
}

// The default for errnum is evaluated where failure() is called, so call it directly after the
// failing call, before anything else can change errno.
std::unexpected<FileError> failure(const char* call, const fs::path& path, int errnum = errno) {
    return std::unexpected(FileError{call, errnum, path.string()});
}

// One write may take fewer bytes than asked. With 10 bytes and a first write of 4, data moves on
// by 4 and the loop goes round again with 6 left.
std::expected<void, FileError> writeAll(int fd, QByteArrayView bytes, const fs::path& path, const FileOps& ops) {
    const char* data = bytes.data();
    auto left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t n = ops.write(fd, data, left);
        // A signal arrived before any byte was written, so the same range is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A result of 0 sets no errno, so EIO is reported. Going on instead could loop forever
            // without progress.
            return failure("write", path, n < 0 ? errno : EIO);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

// A copy number far beyond any real clash: the folder is being filled by something else.
constexpr int kMaxBackupCopies = 10000;

}  // namespace

AgentHookManifest AgentHookManifest::decode(const std::optional<QByteArray>& bytes) {
    if (!bytes) {
        return {};
    }
    // The length is passed along, so the parser does not depend on a terminating zero.
    const auto root = parseJson(std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
    if (!root) {
        return {};
    }
    const auto entries = jsonObject(*root, "entries");
    if (!entries) {
        return {};
    }
    AgentHookManifest manifest;
    for (const auto& [key, value] : entries->items()) {
        auto entry = decodeEntry(value);
        if (!entry) {
            // Entries decoded so far are dropped too, so a caller can't mistake a partly read
            // manifest for a full one.
            return {};
        }
        // The key is not checked against the known agents. An entry under another name is kept,
        // and encode() writes it back.
        manifest.entries.emplace(fromStd(key), std::move(*entry));
    }
    return manifest;
}

std::optional<QByteArray> AgentHookManifest::encode() const {
    nlohmann::json entriesJson = nlohmann::json::object();
    for (const auto& [key, entry] : entries) {
        const auto installedAt = formatIso8601(entry.installedAt);
        if (!installedAt) {
            return std::nullopt;
        }
        nlohmann::json object = {
            {"hookPath", entry.hookPath.toStdString()},
            {"installedAt", *installedAt},
            {"record", entry.record.toJson()},
        };
        // The key is left out rather than written as null; decodeEntry() reads both as no backup.
        if (entry.backupPath) {
            object["backupPath"] = entry.backupPath->toStdString();
        }
        entriesJson[key.toStdString()] = std::move(object);
    }
    const auto text = writeJson(nlohmann::json{{"entries", std::move(entriesJson)}}, JsonWriteOptions{.pretty = true});
    if (!text) {
        return std::nullopt;
    }
    return QByteArray::fromStdString(*text);
}

std::optional<AgentHookManifest::Entry> AgentHookManifest::entry(CodingAgent agent) const {
    const auto it = entries.find(fromStd(std::string(toString(agent))));
    if (it == entries.end()) {
        return std::nullopt;
    }
    return it->second;
}

void AgentHookManifest::setEntry(CodingAgent agent, std::optional<Entry> entry) {
    const QString key = fromStd(std::string(toString(agent)));
    if (entry) {
        // Replaces an entry already under the key, where emplace would keep the old one.
        entries.insert_or_assign(key, std::move(*entry));
    } else {
        entries.erase(key);
    }
}

QString AgentHookManifest::backupFileName(CodingAgent agent, double secondsSince1970, const QTimeZone& timeZone,
                                          int copy) {
    // Rounds down, not towards zero: -0.5 becomes -1, the last second before 1970. NaN and the
    // infinities become 0.
    const double whole = std::isfinite(secondsSince1970) ? std::floor(secondsSince1970) : 0;
    QDateTime date = QDateTime::fromSecsSinceEpoch(saturatingInt64(whole), timeZone);
    // A time that QDateTime cannot represent falls back to the start of 1970, so the name still
    // carries a date.
    if (!date.isValid()) {
        date = QDateTime::fromSecsSinceEpoch(0, timeZone);
    }
    const QDate day = date.date();
    const QTime time = date.time();
    // Plain numbers, never the locale's digits or clock.
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d.%02d.%02d", day.year(), day.month(), day.day(),
                  time.hour(), time.minute(), time.second());
    QString name = agent == CodingAgent::claude ? QStringLiteral("claude-settings ") : QStringLiteral("codex-config ");
    name += QLatin1String(stamp);
    // Copy 1 has no number, so the first backup of a second gets the plain name.
    if (copy > 1) {
        name += QLatin1Char(' ') + QString::number(copy);
    }
    name += agent == CodingAgent::claude ? QStringLiteral(".json") : QStringLiteral(".toml");
    return name;
}

std::expected<fs::path, FileError> AgentHookManifest::writeBackup(const fs::path& folder, CodingAgent agent,
                                                                  double secondsSince1970, const QTimeZone& timeZone,
                                                                  QByteArrayView bytes, const FileOps& ops) {
    // The bytes go to a hidden temporary file first, so a backup is never seen half written.
    fs::path temporary;
    int fd = -1;
    // Only a name clash leads to another try with a fresh random name; any other error ends the
    // call at once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp",
                      static_cast<unsigned long long>(QRandomGenerator::system()->generate64()));
        temporary = folder / (".backup" + std::string(suffix));
        // O_EXCL makes the open fail when the name exists, so this call writes only to a file it
        // created itself. The file lies in the target folder, which keeps the later rename within
        // one directory.
        fd = ops.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) {
            return failure("open", temporary);
        }
    }
    if (fd < 0) {
        return failure("open", temporary, EEXIST);
    }
    // Cleans up after a failure once the temporary file exists. The error is built before the
    // call, because close and unlink may change errno.
    const auto abandon = [&](FileError error) -> std::expected<fs::path, FileError> {
        if (fd >= 0) {
            ops.close(fd);
        }
        ops.unlink(temporary.c_str());
        return std::unexpected(std::move(error));
    };
    // The umask can take bits away from the mode given to open; this sets exactly 0600.
    if (ops.fchmod(fd, 0600) != 0) {
        return abandon(FileError{"fchmod", errno, temporary.string()});
    }
    if (auto written = writeAll(fd, bytes, temporary, ops); !written) {
        return abandon(written.error());
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (ops.fsync(fd) != 0) {
        return abandon(FileError{"fsync", errno, temporary.string()});
    }
    const int closed = ops.close(fd);
    // Cleared even when close failed, so that abandon() does not close the same number twice; it
    // could belong to another file by then.
    fd = -1;
    if (closed != 0) {
        return abandon(FileError{"close", errno, temporary.string()});
    }

    for (int copy = 1; copy <= kMaxBackupCopies; ++copy) {
        const fs::path target = folder / backupFileName(agent, secondsSince1970, timeZone, copy).toStdString();
        // A taken name is noticed only through EEXIST from the rename, which moves on to the next
        // copy number.
        if (renameExclusively(temporary, target) == 0) {
            // Syncing the folder makes the new name itself last through a crash. The backup is
            // already in place, so a failure here does not change the result.
            const int dir = ops.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
            if (dir >= 0) {
                ops.fsync(dir);
                ops.close(dir);
            }
            return target;
        }
        if (errno != EEXIST) {
            return abandon(FileError{"rename", errno, target.string()});
        }
    }
    return abandon(FileError{"rename", EEXIST, folder.string()});
}

AgentHookManifest::Entry AgentHookManifest::installedEntry(CodingAgent agent, const std::optional<Entry>& previous,
                                                           QString hookPath, HookInstallRecord record,
                                                           std::optional<QString> writtenBackupPath,
                                                           double installedAt) {
    // The flag is only ever carried forward as true. For Claude the record is stored as given.
    if (agent == CodingAgent::codex && previous && previous->record.createdFile) {
        record.createdFile = true;
    }
    Entry entry{std::move(hookPath), std::move(record), std::move(writtenBackupPath), installedAt};
    // The older backup wins: with A in the previous entry and B just written, the entry keeps A. B
    // is used only when the previous entry has no path or there is none.
    if (previous && previous->backupPath) {
        entry.backupPath = previous->backupPath;
    }
    return entry;
}

}  // namespace orbly
