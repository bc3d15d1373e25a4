#pragma once

#include "kit/shelf/drop_target.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

namespace orbly {

class SettingsStore;

// The Shelf section of the settings: staging screenshots, and the drop-target list (which
// targets get a well, in which order, folder targets and whether each moves or copies).
// Every edit reads the stored list afresh, applies one change and writes it back at once;
// the section keeps nothing else. Main thread only.
class ShelfSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool stageScreenshots READ stageScreenshots WRITE setStageScreenshots NOTIFY changed)
    // Each {id, title, symbol, enabled, isFolder, copy, path, removeLabel, canMoveUp, canMoveDown}.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString footer READ footer CONSTANT)

public:
    struct Environment {
        SettingsStore* settings = nullptr;
        // The modal folder chooser: the chosen folder, none when cancelled; a dialog when unset.
        std::function<std::optional<QString>(const QString& accept, const QString& message)> chooseFolder{};
    };

    explicit ShelfSettingsModel(Environment environment, QObject* parent = nullptr);

    // The stored list, or the standard one when there is none or it does not decode.
    DropTargetList list() const;

    bool stageScreenshots() const;
    void setStageScreenshots(bool on);
    QVariantList rows() const;
    QString footer() const;

    Q_INVOKABLE void setEnabled(const QString& id, bool enabled);
    Q_INVOKABLE void setCopy(const QString& id, bool copy);
    Q_INVOKABLE void moveBy(const QString& id, int offset);
    // The list view's drag: the row at `from` goes before the row at `to` (of the old list).
    Q_INVOKABLE void move(int from, int to);
    Q_INVOKABLE void remove(const QString& id);
    // "Add Folder…": asks for one folder and adds it as a moving target.
    Q_INVOKABLE void addFolder();
    void addFolder(const QString& path);

Q_SIGNALS:
    void changed();

private:
    // The positions of the rows shown, in the list.
    static QList<qsizetype> shownIndexes(const DropTargetList& list);
    void update(const std::function<void(DropTargetList&)>& change);

    Environment env_;
    QPointer<SettingsStore> settings_;
};

}  // namespace orbly
