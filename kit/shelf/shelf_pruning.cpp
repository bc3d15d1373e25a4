/*
 * Finds the paths whose files are gone, using a mount table and an exists check from the caller.
 * The table's text becomes a list of mounts marked local or not; each path is matched to its
 * mount, and only a path on a mounted local volume is put to exists. Every other path counts as
 * present, so a doubtful case keeps its item.
 */
#include "kit/shelf/shelf_pruning.h"

#include "kit/shelf/shelf_path.h"

#include <QHash>

#include <array>
#include <string_view>

namespace orbly::ShelfPruning {
namespace {

// File systems whose files live elsewhere: shares, cluster and remote FUSE systems, and
// folders a virtual machine's host shares in; also autofs, an automount point, where asking
// about a path below it mounts the share or blocks while the server is away.
constexpr std::array<std::string_view, 25> kRemoteFileSystems{
    "autofs",
    "nfs",        "nfs4",       "cifs",          "smb3",           "smbfs",           "ncpfs",
    "9p",         "virtiofs",   "afs",           "coda",           "ceph",            "glusterfs",
    "lustre",     "gpfs",       "davfs",         "fuse.sshfs",     "fuse.rclone",     "fuse.s3fs",
    "fuse.davfs2", "fuse.glusterfs", "fuse.gvfsd-fuse", "fuse.cephfs", "fuse.curlftpfs", "fuse.smbnetfs",
};

// The folder of the volume that the path lies in: a volume root and the next component.
std::optional<QString> volumeFolder(const QString& path, const QStringList& roots) {
    for (const QString& rootText : roots) {
        const QString root = ShelfPath::standardized(rootText);
        // With "/" as a root, each top-level folder would pass for a volume folder.
        if (root.isEmpty() || root == u"/") {
            continue;
        }
        // The path needs at least one character after the root and a slash. For root "/media/u",
        // "/media/user2/a" fails on the slash. The size test comes first, so at() stays in range.
        if (!path.startsWith(root) || path.size() <= root.size() + 1 || path.at(root.size()) != u'/') {
            continue;
        }
        const qsizetype end = path.indexOf(u'/', root.size() + 1);
        // For root "/media/u", the path "/media/u/usb/a.txt" gives "/media/u/usb".
        return end < 0 ? path : path.first(end);
    }
    return std::nullopt;
}

// Whether the mount found for the path leaves it on an unmounted volume.
bool onUnmountedVolume(const QString& standardizedPath, const ShelfMount& found, const QStringList& roots) {
    // If only "/" is mounted, its length 1 is below the 12 of "/media/u/usb", so the volume counts
    // as absent; a mount at that folder has length 12 and passes.
    const auto volume = volumeFolder(standardizedPath, roots);
    // The mount holds the path, so a shorter mount path lies above the volume folder.
    return volume && found.path.size() < volume->size();
}

QString decodedMountPoint(QByteArrayView field) {
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const auto isOctal = [&](qsizetype at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
        // The table writes a space in a mount point as "\040": 0 * 64 + 4 * 8 + 0 = 32. A
        // backslash without three octal digits after it is copied as it stands.
        if (field[i] == '\\' && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            // Three digits can reach 511, which fits no byte; such text is left undecoded.
            if (value <= 0xFF) {
                bytes.append(static_cast<char>(value));
                // The loop's own step adds the fourth character of the escape.
                i += 3;
                continue;
            }
        }
        bytes.append(field[i]);
    }
    // Decoded only once all bytes are joined, since a UTF-8 character may span several escapes.
    return QString::fromUtf8(bytes);
}

}  // namespace

std::optional<ShelfMount> mount(QStringView path, const QList<ShelfMount>& mounts) {
    const ShelfMount* best = nullptr;
    for (const ShelfMount& candidate : mounts) {
        bool holds = candidate.path == u"/" || candidate.path == path;
        if (!holds && !candidate.path.isEmpty()) {
            // The slash keeps "/mnt/a" from holding "/mnt/ab". The comparison is on text, so
            // callers pass a standardised path.
            const QString folder = candidate.path.endsWith(u'/') ? candidate.path : candidate.path + u'/';
            holds = path.startsWith(folder);
        }
        // Strictly longer, so the first of equally long mounts wins.
        if (holds && (!best || candidate.path.size() > best->path.size())) {
            best = &candidate;
        }
    }
    return best ? std::optional<ShelfMount>(*best) : std::nullopt;
}

bool isOnMountedLocalVolume(QStringView path, const QList<ShelfMount>& mounts, const QStringList& volumeRoots) {
    const QString standardized = ShelfPath::standardized(path);
    const auto found = mount(standardized, mounts);
    return found && found->isLocal && !onUnmountedVolume(standardized, *found, volumeRoots);
}

QSet<QString> missingItems(const QStringList& paths, const QList<ShelfMount>& mounts,
                           const std::function<bool(const QString& path)>& exists, const QStringList& volumeRoots) {
    QSet<QString> missing;
    QHash<QString, bool> asked;
    for (const QString& path : paths) {
        if (asked.contains(path)) {
            continue;
        }
        // The order matters: exists is skipped for paths on remote or absent volumes, where asking
        // could block or wrongly report a loss. It receives the path as given, not the
        // standardised one.
        const bool present = !isOnMountedLocalVolume(path, mounts, volumeRoots) || exists(path);
        asked.insert(path, present);
        if (!present) {
            missing.insert(path);
        }
    }
    return missing;
}

QList<ShelfMount> mountsFromMountInfo(QByteArrayView table) {
    QList<ShelfMount> mounts;
    QHash<QString, qsizetype> positions;
    qsizetype lineStart = 0;
    while (lineStart < table.size()) {
        qsizetype lineEnd = table.indexOf('\n', lineStart);
        // The last line may lack its line break.
        if (lineEnd < 0) {
            lineEnd = table.size();
        }
        const QByteArrayView line = table.sliced(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        // id parent major:minor root mount-point options [optional…] - type source super-options
        QList<QByteArrayView> fields;
        qsizetype fieldStart = 0;
        // Using <= lets an empty line yield one empty field; the checks below then skip it.
        while (fieldStart <= line.size()) {
            qsizetype fieldEnd = line.indexOf(' ', fieldStart);
            if (fieldEnd < 0) {
                fieldEnd = line.size();
            }
            fields.append(line.sliced(fieldStart, fieldEnd - fieldStart));
            fieldStart = fieldEnd + 1;
        }
        qsizetype separator = -1;
        // The first six fields are fixed and any number of optional ones may follow, so the search
        // for "-" starts at index 6.
        for (qsizetype i = 6; i < fields.size(); ++i) {
            if (fields[i] == "-") {
                separator = i;
                break;
            }
        }
        // Lines without a separator, a type after it or a mount point are skipped, and the rest of
        // the table is still read.
        if (separator < 0 || separator + 1 >= fields.size() || fields[4].isEmpty()) {
            continue;
        }
        ShelfMount entry{decodedMountPoint(fields[4]), isLocalFileSystem(fields[separator + 1])};
        if (const auto known = positions.constFind(entry.path); known != positions.cend()) {
            mounts[*known] = std::move(entry);
        } else {
            // Must come before the append: size() is then the new entry's index, and entry.path
            // has not been moved away yet. An index stays valid when the list grows.
            positions.insert(entry.path, mounts.size());
            mounts.append(std::move(entry));
        }
    }
    return mounts;
}

// Matches the exact type name, case included. A type that is not listed counts as local, so its
// files can be reported missing.
bool isLocalFileSystem(QByteArrayView type) {
    for (const std::string_view remote : kRemoteFileSystems) {
        if (type == QByteArrayView(remote.data(), static_cast<qsizetype>(remote.size()))) {
            return false;
        }
    }
    return true;
}

}  // namespace orbly::ShelfPruning
