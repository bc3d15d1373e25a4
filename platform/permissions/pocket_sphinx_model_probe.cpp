/*
 * Finds the speech model by testing for its files, folder by folder in the given order, without
 * opening them.
 */
#include "platform/permissions/pocket_sphinx_model_probe.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace orbly::platform {

std::optional<QString> pocketSphinxEnglishModel(const QStringList& dataFolders) {
    for (const QString& folder : dataFolders) {
        // An empty entry would name the working folder.
        if (folder.isEmpty()) {
            continue;
        }
        const QDir model(QDir(folder).filePath(QStringLiteral("pocketsphinx/model/en-us")));
        // One file stands for each of the three parts. A folder with only some of them is passed
        // over and the search goes on.
        const bool complete = QFileInfo(model.filePath(QStringLiteral("en-us/mdef"))).isFile() &&
                              QFileInfo(model.filePath(QStringLiteral("en-us.lm.bin"))).isFile() &&
                              QFileInfo(model.filePath(QStringLiteral("cmudict-en-us.dict"))).isFile();
        if (complete) {
            return model.path();
        }
    }
    return std::nullopt;
}

bool PocketSphinxModelProbe::modelInstalled() {
    // The default applies only when no list was given: an explicitly empty list stays empty and
    // finds nothing.
    return pocketSphinxEnglishModel(
               dataFolders_.value_or(QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)))
        .has_value();
}

}  // namespace orbly::platform
