/*
 * Presents the stored drop target list as rows and turns edits of those rows back into stored
 * settings. It keeps no copy of the list: each read decodes the settings anew, and each edit
 * reads, changes and writes the whole list through update(). The store's change signal is passed
 * on as changed(). Row numbers count only the shown targets, so they are mapped to stored
 * positions before anything moves. Without a settings store, reads give defaults and edits do
 * nothing.
 */
#include "app/shelf/shelf_settings_model.h"

#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"

#include <QFileDialog>
#include <QVariantMap>

namespace orbly {

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

std::optional<QString> runFolderDialog(const QString& accept, const QString& message) {
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, accept);
    dialog.setLabelText(QFileDialog::LookIn, message);
    dialog.setWindowTitle(message);
    // exec() blocks in a nested event loop; a cancel gives no value.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().first();
}

}  // namespace

// The parameter has been moved from by the time settings_ is set, so that member reads env_
// instead and must be declared after it.
ShelfSettingsModel::ShelfSettingsModel(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)), settings_(env_.settings) {
    if (settings_) {
        connect(settings_, &SettingsStore::changed, this, [this](const QStringList& keys) {
            // An empty key list names nothing in particular, so it is taken as a possible change
            // to these settings too.
            if (keys.isEmpty() || keys.contains(key(ShelfDefaults::dropTargetsKey)) ||
                keys.contains(key(ShelfDefaults::stageScreenshotsKey))) {
                Q_EMIT changed();
            }
        });
    }
}

// No store, no stored text and text that cannot be decoded all end at the default list. Reading
// does not write that default back.
DropTargetList ShelfSettingsModel::list() const {
    if (settings_) {
        if (const auto text = settings_->stringValue(key(ShelfDefaults::dropTargetsKey))) {
            if (auto decoded = DropTargetList::decode(*text)) {
                return *decoded;
            }
        }
    }
    return DropTargetList::defaultList();
}

bool ShelfSettingsModel::stageScreenshots() const {
    return settings_ && settings_->boolValue(key(ShelfDefaults::stageScreenshotsKey));
}

void ShelfSettingsModel::setStageScreenshots(bool on) {
    if (settings_) {
        settings_->setValue(key(ShelfDefaults::stageScreenshotsKey), on);
    }
}

// Gives the stored position of each shown row, in order. With a left-out target at position 1 of
// four, the result is 0, 2, 3, so row 1 stands for position 2.
QList<qsizetype> ShelfSettingsModel::shownIndexes(const DropTargetList& list) {
    QList<qsizetype> shown;
    for (qsizetype i = 0; i < list.targets().size(); ++i) {
        // Nothing here sends files to a nearby device: that row is left out, its stored entry kept.
        if (list.targets()[i].kind.kind != DropTargetKind::Case::airDrop) {
            shown.append(i);
        }
    }
    return shown;
}

QVariantList ShelfSettingsModel::rows() const {
    QVariantList rows;
    const DropTargetList current = list();
    const QList<qsizetype> shown = shownIndexes(current);
    for (qsizetype row = 0; row < shown.size(); ++row) {
        const DropTarget& target = current.targets()[shown[row]];
        // A folder uses its plain title, the other kinds their long one; the remove label below
        // uses the plain title for both.
        const QString title = target.kind.isFolder() ? target.kind.title() : target.kind.longTitle();
        rows.append(QVariantMap{
            {QStringLiteral("id"), target.id},
            {QStringLiteral("title"), title},
            {QStringLiteral("symbol"), target.kind.symbolName()},
            {QStringLiteral("enabled"), target.enabled},
            {QStringLiteral("isFolder"), target.kind.isFolder()},
            {QStringLiteral("copy"), target.kind.copy},
            {QStringLiteral("path"), target.kind.path},
            {QStringLiteral("removeLabel"), L10n::format(QStringLiteral("Remove %@"), {target.kind.title()})},
            {QStringLiteral("canMoveUp"), row > 0},
            {QStringLiteral("canMoveDown"), row < shown.size() - 1},
        });
    }
    return rows;
}

QString ShelfSettingsModel::footer() const {
    return L10n::format(QStringLiteral("Up to %lld targets appear beside the Shelf while you drag files."), {4});
}

// The list is written back even if the change left it as it was, as a refused move does. The first
// edit also turns the default list into a stored one.
void ShelfSettingsModel::update(const std::function<void(DropTargetList&)>& change) {
    if (!settings_) {
        return;
    }
    DropTargetList targets = list();
    change(targets);
    settings_->setValue(key(ShelfDefaults::dropTargetsKey), targets.encoded());
}

void ShelfSettingsModel::setEnabled(const QString& id, bool enabled) {
    update([&](DropTargetList& list) { list.setEnabled(id, enabled); });
}

void ShelfSettingsModel::setCopy(const QString& id, bool copy) {
    update([&](DropTargetList& list) { list.setCopy(id, copy); });
}

void ShelfSettingsModel::moveBy(const QString& id, int offset) {
    update([&](DropTargetList& list) {
        const QList<qsizetype> shown = shownIndexes(list);
        // Row -1 means the id is not among the shown rows, which the check below refuses, along
        // with offsets other than one step and steps past either end.
        qsizetype row = -1;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            if (list.targets()[shown[i]].id == id) {
                row = i;
            }
        }
        const qsizetype next = row + offset;
        if (row < 0 || (offset != -1 && offset != 1) || next < 0 || next >= shown.size()) {
            return;
        }
        // Past the shown neighbour; a row left out stays where it is.
        list.move({shown[row]}, offset < 0 ? shown[next] : shown[next] + 1);
    });
}

// Here "to" is a gap between shown rows, so it may equal their count, unlike "from". With shown
// positions 0, 2, 3 of four targets, gap 1 becomes position 2, and gap 3 becomes 4, the end of the
// full list.
void ShelfSettingsModel::move(int from, int to) {
    update([&](DropTargetList& list) {
        const QList<qsizetype> shown = shownIndexes(list);
        if (from < 0 || from >= shown.size() || to < 0 || to > shown.size()) {
            return;
        }
        list.move({shown[from]}, to == shown.size() ? list.targets().size() : shown[to]);
    });
}

void ShelfSettingsModel::remove(const QString& id) {
    update([&](DropTargetList& list) { list.remove(id); });
}

void ShelfSettingsModel::addFolder() {
    const QString accept = L10n::string(QStringLiteral("Add"));
    const QString message = L10n::string(QStringLiteral("Files dropped on this folder's well are moved there."));
    // The environment's chooser, when set, replaces the dialog. An empty path from either counts
    // as a cancel, so nothing is added or stored.
    const std::optional<QString> chosen = env_.chooseFolder ? env_.chooseFolder(accept, message)
                                                            : runFolderDialog(accept, message);
    if (chosen && !chosen->isEmpty()) {
        addFolder(*chosen);
    }
}

void ShelfSettingsModel::addFolder(const QString& path) {
    update([&](DropTargetList& list) { list.addFolder(path, false); });
}

}  // namespace orbly
