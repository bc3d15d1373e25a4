/*
 * Models the wells that a file drag over the shelf can land on, and stores their order and on/off
 * state as JSON. Lists enter through the constructor, directly or by way of decode, which drops
 * repeated ids and fills in missing built-ins; the editing methods then change that one list in
 * place, finding targets by id or, for folders, by path. Decoding and encoding mirror each other
 * through the same case-name table. visibleTargets derives what a drag shows without changing the
 * list. ShelfFileTransfer stands apart and describes a finished batch for its message and its undo
 * time limit.
 */
#include "kit/shelf/drop_target.h"

#include "kit/foundation/json.h"
#include "kit/foundation/l10n.h"
#include "kit/shelf/list_edits.h"
#include "kit/shelf/shelf_path.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

namespace orbly {
namespace {

// Indexed by the numeric value of DropTargetKind::Case, so the order must match the enum and a new
// case needs its name here. The names are also the JSON keys, so renaming one makes lists stored
// under the old name undecodable.
constexpr std::array<const char*, 5> kCaseNames{"airDrop", "convert", "zip", "moveTo", "folder"};

const char* caseName(DropTargetKind::Case kind) {
    return kCaseNames[static_cast<std::size_t>(kind)];
}

// Expects an object such as {"folder": {"copy": true, "path": "/a"}}, where the one known key
// names the case. Unknown keys are passed over, but two known ones, say zip and convert, leave the
// case ambiguous and give nothing.
std::optional<DropTargetKind> decodeKind(const nlohmann::json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    std::optional<DropTargetKind::Case> found;
    for (std::size_t i = 0; i < kCaseNames.size(); ++i) {
        if (object.contains(kCaseNames[i])) {
            if (found) {
                return std::nullopt;  // more than one case
            }
            found = static_cast<DropTargetKind::Case>(i);
        }
    }
    if (!found) {
        return std::nullopt;
    }
    const nlohmann::json& payload = object.at(caseName(*found));
    if (!payload.is_object()) {
        return std::nullopt;
    }
    // Other cases carry no data: their payload has to be an object, but what it holds is ignored.
    if (*found != DropTargetKind::Case::folder) {
        return DropTargetKind{*found, {}, false};
    }
    const auto copy = jsonBool(payload, "copy");
    const auto path = jsonString(payload, "path");
    if (!copy || !path) {
        return std::nullopt;
    }
    return DropTargetKind::folder(QString::fromStdString(*path), *copy);
}

std::optional<DropTarget> decodeTarget(const nlohmann::json& object) {
    const auto enabled = jsonBool(object, "enabled");
    const auto id = jsonString(object, "id");
    const auto kind = jsonObject(object, "kind");
    if (!enabled || !id || !kind) {
        return std::nullopt;
    }
    auto decodedKind = decodeKind(*kind);
    if (!decodedKind) {
        return std::nullopt;
    }
    return DropTarget{QString::fromStdString(*id), std::move(*decodedKind), *enabled};
}

// The inverse of decodeKind. A built-in still gets an empty object as payload, as in {"zip": {}},
// because decodeKind refuses a payload that is not an object.
nlohmann::json encodeKind(const DropTargetKind& kind) {
    nlohmann::json payload = nlohmann::json::object();
    if (kind.isFolder()) {
        payload["copy"] = kind.copy;
        payload["path"] = kind.path.toStdString();
    }
    return nlohmann::json{{caseName(kind.kind), std::move(payload)}};
}

}  // namespace

QString DropTargetKind::title() const {
    switch (kind) {
    case Case::airDrop:
        return QStringLiteral("AirDrop");
    case Case::convert:
        return L10n::string(QStringLiteral("Convert\u2026"));
    case Case::zip:
        return L10n::string(QStringLiteral("Zip"));
    case Case::moveTo:
        return L10n::string(QStringLiteral("Move to\u2026"));
    case Case::folder: {
        QString name = ShelfPath::lastComponent(path);
        // Without a last component the whole path stands in, so the title still names a place.
        if (name.isEmpty()) {
            name = path;
        }
        return L10n::format(copy ? QStringLiteral("Copy to %@") : QStringLiteral("Move to %@"), {name});
    }
    }
    return {};
}

QString DropTargetKind::longTitle() const {
    return kind == Case::moveTo ? L10n::string(QStringLiteral("Move to a folder you choose")) : title();
}

QString DropTargetKind::symbolName() const {
    switch (kind) {
    case Case::airDrop: return QStringLiteral("dot.radiowaves.left.and.right");
    case Case::convert: return QStringLiteral("arrow.triangle.2.circlepath");
    case Case::zip: return QStringLiteral("doc.zipper");
    case Case::moveTo: return QStringLiteral("folder.badge.plus");
    case Case::folder: return copy ? QStringLiteral("doc.on.doc") : QStringLiteral("folder");
    }
    return {};
}

bool operator==(const DropTargetKind& a, const DropTargetKind& b) {
    if (a.kind != b.kind) {
        return false;
    }
    return !a.isFolder() || (a.path == b.path && a.copy == b.copy);
}

// Path and flag enter the hash for folders only, just as operator== compares them only there.
// Hashing them for other cases could give two equal kinds different hashes and break lookups.
size_t qHash(const DropTargetKind& kind, size_t seed) {
    seed = qHashMulti(seed, static_cast<int>(kind.kind));
    return kind.isFolder() ? qHashMulti(seed, kind.path, kind.copy) : seed;
}

size_t qHash(const DropTarget& target, size_t seed) {
    return qHashMulti(seed, target.id, qHash(target.kind), target.enabled);
}

// The first target with an id wins. Given zip disabled followed by zip enabled, the result is the
// disabled zip, then airDrop, convert and moveTo, appended disabled.
DropTargetList::DropTargetList(const QList<DropTarget>& targets) {
    QSet<QString> ids;
    for (const DropTarget& target : targets) {
        if (!ids.contains(target.id)) {
            ids.insert(target.id);
            targets_.append(target);
        }
    }
    // Taken by value, because enabled is changed below and the built-in list is shared and const.
    for (DropTarget builtIn : builtIns()) {
        if (!ids.contains(builtIn.id)) {
            // Tests the argument, not targets_, which may have grown in this loop. Appending to a
            // non-empty list as disabled leaves what visibleTargets returns unchanged.
            builtIn.enabled = targets.isEmpty();
            targets_.append(builtIn);
        }
    }
}

const QList<DropTarget>& DropTargetList::builtIns() {
    static const QList<DropTarget> targets{
        {QStringLiteral("airDrop"), DropTargetKind::airDrop(), true},
        {QStringLiteral("convert"), DropTargetKind::convert(), true},
        {QStringLiteral("zip"), DropTargetKind::zip(), true},
        {QStringLiteral("moveTo"), DropTargetKind::moveTo(), true},
    };
    return targets;
}

DropTargetList DropTargetList::defaultList() {
    return DropTargetList(builtIns());
}

std::optional<DropTargetList> DropTargetList::decode(const QString& text) {
    // Kept in a variable because the view handed to the parser points into its buffer.
    const QByteArray utf8 = text.toUtf8();
    auto parsed = parseJson(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    if (!parsed || !parsed->is_array()) {
        return std::nullopt;
    }
    QList<DropTarget> targets;
    for (const nlohmann::json& element : *parsed) {
        auto target = decodeTarget(element);
        if (!target) {
            // One bad element rejects the whole list instead of being skipped.
            return std::nullopt;
        }
        targets.append(std::move(*target));
    }
    // An empty array is valid input and yields the built-ins, all enabled, through the
    // constructor.
    return DropTargetList(targets);
}

QString DropTargetList::encoded() const {
    nlohmann::json array = nlohmann::json::array();
    for (const DropTarget& target : targets_) {
        array.push_back(nlohmann::json{
            {"enabled", target.enabled},
            {"id", target.id.toStdString()},
            {"kind", encodeKind(target.kind)},
        });
    }
    JsonWriteOptions options;
    options.escapeSlashes = true;
    const auto text = writeJson(array, options);
    return text ? QString::fromStdString(*text) : QString();
}

// The limit counts wells shown, not wells looked at. With the four built-ins and one folder all
// enabled, the folder is cut off while AirDrop is available; without AirDrop the result is
// convert, zip, moveTo and the folder.
QList<DropTarget> DropTargetList::visibleTargets(DragPayload payload, bool airDropAvailable) const {
    constexpr qsizetype maximumWells = 4;
    QList<DropTarget> visible;
    if (!DragPayloads::isFiles(payload)) {
        return visible;
    }
    for (const DropTarget& target : targets_) {
        if (visible.size() == maximumWells) {
            break;
        }
        if (target.enabled && (airDropAvailable || target.kind.kind != DropTargetKind::Case::airDrop)) {
            visible.append(target);
        }
    }
    return visible;
}

// Gives -1 for an unknown id, which setEnabled, setCopy and moveBy turn into no change.
qsizetype DropTargetList::indexOf(const QString& id) const {
    for (qsizetype i = 0; i < targets_.size(); ++i) {
        if (targets_[i].id == id) {
            return i;
        }
    }
    return -1;
}

void DropTargetList::setEnabled(const QString& id, bool enabled) {
    if (const qsizetype at = indexOf(id); at >= 0) {
        targets_[at].enabled = enabled;
    }
}

// Moving offset 0 to destination 3 in a, b, c, d gives b, c, a, d: the destination is counted
// before the item is taken out, so it is inserted at 3 - 1 = 2.
void DropTargetList::move(const std::set<std::int64_t>& offsets, std::int64_t destination) {
    targets_ = movedOffsets(targets_, offsets, destination);
}

void DropTargetList::moveBy(const QString& id, std::int64_t offset) {
    const qsizetype at = indexOf(id);
    if (at < 0) {
        return;
    }
    // A swap, not a shift: from place 1 with offset 2, the targets at 1 and 3 trade places and the
    // one at 2 stays. An offset past either end changes nothing.
    if (const auto other = offsetIndex(at, offset, targets_.size())) {
        targets_.swapItemsAt(at, *other);
    }
}

// Compares standardised paths, so spellings that standardise alike share one well. An existing
// well keeps its id and place and takes the new copy flag.
QString DropTargetList::addFolder(const QString& path, bool copy) {
    const QString standardized = ShelfPath::standardized(path);
    for (DropTarget& target : targets_) {
        if (target.kind.isFolder() && target.kind.path == standardized) {
            target.kind = DropTargetKind::folder(standardized, copy);
            target.enabled = true;
            return target.id;
        }
    }
    DropTarget target{QStringLiteral("folder:") + standardized, DropTargetKind::folder(standardized, copy), true};
    targets_.append(target);
    return target.id;
}

void DropTargetList::setCopy(const QString& id, bool copy) {
    if (const qsizetype at = indexOf(id); at >= 0 && targets_[at].kind.isFolder()) {
        targets_[at].kind.copy = copy;
    }
}

void DropTargetList::remove(const QString& id) {
    targets_.removeIf([&](const DropTarget& target) { return target.id == id && target.kind.isFolder(); });
}

// With a date of 100, a transfer can be undone at 130 but not at 130.5.
bool ShelfFileTransfer::isUndoable(double now) const {
    return !moves.isEmpty() && now - date <= undoWindow;
}

QString ShelfFileTransfer::message(const QString& folderName) const {
    const qsizetype count = moves.size();
    // Only exactly 1 takes the singular wording; an empty batch reads as 0 items.
    if (count == 1) {
        return L10n::format(copied ? QStringLiteral("Copied 1 item to %@") : QStringLiteral("Moved 1 item to %@"),
                            {folderName});
    }
    return L10n::format(copied ? QStringLiteral("Copied %lld items to %@") : QStringLiteral("Moved %lld items to %@"),
                        {static_cast<long long>(count), folderName});
}

}  // namespace orbly
