/*
 * Checks how ShelfSettingsModel turns the stored list of drop targets into rows and writes edits
 * back. SettingsFixture gives the model settings held in memory and a folder chooser whose answer
 * the test sets beforehand. The tests edit through the model, then compare the rows it shows with
 * the list decoded from the settings. The two differ in length, because one stored entry has no
 * row, so row positions and stored positions must not be mixed up.
 */
#include "app/shelf/shelf_settings_model.h"
#include "kit/foundation/settings_store.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orbly {
namespace {

struct SettingsFixture {
    SettingsFixture() {
        ShelfSettingsModel::Environment environment;
        environment.settings = &settings;
        // The answer is read at each call, so a test can change chosen between two additions. An
        // empty chosen plays the part of a cancelled dialog.
        environment.chooseFolder = [this](const QString& accept, const QString& message) {
            asked.append({accept, message});
            return chosen;
        };
        model = std::make_unique<ShelfSettingsModel>(std::move(environment));
    }
    QStringList titles() const {
        QStringList list;
        for (const QVariant& row : model->rows()) {
            list.append(row.toMap()[QStringLiteral("title")].toString());
        }
        return list;
    }
    // An unknown id gives an empty map, whose values read as false or empty text. An EXPECT_FALSE
    // on a row that is missing would therefore pass too.
    QVariantMap row(const QString& id) const {
        for (const QVariant& row : model->rows()) {
            if (row.toMap()[QStringLiteral("id")] == id) {
                return row.toMap();
            }
        }
        return {};
    }
    // Dereferences the stored string, so call it only after an edit has written the list. Text
    // that doesn't decode gives an empty list.
    DropTargetList stored() const {
        return DropTargetList::decode(*settings.stringValue(QString::fromLatin1(ShelfDefaults::dropTargetsKey)))
            .value_or(DropTargetList(QList<DropTarget>{}));
    }

    MemorySettingsStore settings;
    std::optional<QString> chosen;
    QList<std::pair<QString, QString>> asked;
    std::unique_ptr<ShelfSettingsModel> model;
};

TEST(ShelfSettingsModel, NoStoredListShowsTheStandardRowsAndTheFirstEditWritesAllFour) {
    SettingsFixture f;
    // The row for sending to nearby devices is left out here; its stored entry is kept.
    EXPECT_EQ(f.titles(), (QStringList{QStringLiteral("Convert…"), QStringLiteral("Zip"),
                                       QStringLiteral("Move to a folder you choose")}));
    for (const QVariant& row : f.model->rows()) {
        EXPECT_TRUE(row.toMap()[QStringLiteral("enabled")].toBool());
    }
    f.model->setEnabled(QStringLiteral("zip"), false);
    QList<DropTarget> expected = DropTargetList::builtIns();
    // Zip is the second row shown but has index 2 in the built-in list, because the entry without
    // a row is counted there.
    expected[2].enabled = false;
    EXPECT_EQ(f.stored().targets(), expected);
    EXPECT_FALSE(f.row(QStringLiteral("zip"))[QStringLiteral("enabled")].toBool());
}

TEST(ShelfSettingsModel, AddingAFolderTwiceKeepsOneRowSetBackToMove) {
    SettingsFixture f;
    QTemporaryDir dir;
    // The trailing slash is deliberate: the id is built from the cleaned path, so this choice and
    // the later one without the slash must meet in the same row.
    f.chosen = dir.path() + QStringLiteral("/");
    f.model->addFolder();
    ASSERT_EQ(f.asked.size(), 1);
    EXPECT_EQ(f.asked.first().first, QStringLiteral("Add"));
    EXPECT_EQ(f.asked.first().second, QStringLiteral("Files dropped on this folder's well are moved there."));
    const QString id = QStringLiteral("folder:") + QDir::cleanPath(dir.path());
    f.model->setCopy(id, true);
    // Copy is now on and enabled is off, the reverse of a fresh row, so the second addition has to
    // reset both for the checks below to pass.
    f.model->setEnabled(id, false);
    EXPECT_EQ(f.row(id)[QStringLiteral("title")], QStringLiteral("Copy to ") + QDir(dir.path()).dirName());
    EXPECT_EQ(f.row(id)[QStringLiteral("symbol")], QStringLiteral("doc.on.doc"));

    f.chosen = dir.path();
    f.model->addFolder();
    // Three standard rows and one folder; a duplicate would make five.
    EXPECT_EQ(f.model->rows().size(), 4);
    EXPECT_TRUE(f.row(id)[QStringLiteral("enabled")].toBool());
    EXPECT_FALSE(f.row(id)[QStringLiteral("copy")].toBool());
    EXPECT_EQ(f.row(id)[QStringLiteral("removeLabel")].toString(),
              QStringLiteral("Remove Move to ") + QDir(dir.path()).dirName());

    // Cancelling changes nothing.
    const DropTargetList before = f.stored();
    f.chosen.reset();
    f.model->addFolder();
    EXPECT_EQ(f.stored(), before);
    f.model->remove(id);
    EXPECT_EQ(f.model->rows().size(), 3);
}

TEST(ShelfSettingsModel, MoveUpOnTheFirstAndMoveDownOnTheLastAreDisabled) {
    SettingsFixture f;
    const QVariantList rows = f.model->rows();
    EXPECT_FALSE(rows.first().toMap()[QStringLiteral("canMoveUp")].toBool());
    EXPECT_TRUE(rows.first().toMap()[QStringLiteral("canMoveDown")].toBool());
    EXPECT_TRUE(rows.last().toMap()[QStringLiteral("canMoveUp")].toBool());
    EXPECT_FALSE(rows.last().toMap()[QStringLiteral("canMoveDown")].toBool());

    // One step up swaps Zip with Convert, the row shown before it, and not with the stored entry
    // that has no row.
    f.model->moveBy(QStringLiteral("zip"), -1);
    EXPECT_EQ(f.titles(), (QStringList{QStringLiteral("Zip"), QStringLiteral("Convert…"),
                                       QStringLiteral("Move to a folder you choose")}));
    // Past the first shown row nothing moves.
    f.model->moveBy(QStringLiteral("zip"), -1);
    EXPECT_EQ(f.titles().first(), QStringLiteral("Zip"));
    // A drag: the last row before the first.
    f.model->move(2, 0);
    // Row 2 went in front of row 0, so Zip, Convert, Move became Move, Zip, Convert, with the
    // other two keeping their order.
    EXPECT_EQ(f.titles(), (QStringList{QStringLiteral("Move to a folder you choose"), QStringLiteral("Zip"),
                                       QStringLiteral("Convert…")}));
    // The hidden entry is still stored.
    EXPECT_EQ(f.stored().targets().size(), 4);
}

TEST(ShelfSettingsModel, StagingSwitchIsStored) {
    SettingsFixture f;
    // With nothing stored the switch reads as off.
    EXPECT_FALSE(f.model->stageScreenshots());
    f.model->setStageScreenshots(true);
    EXPECT_TRUE(f.settings.boolValue(QString::fromLatin1(ShelfDefaults::stageScreenshotsKey)));
    EXPECT_EQ(f.model->footer(), QStringLiteral("Up to 4 targets appear beside the Shelf while you drag files."));
}

}  // namespace
}  // namespace orbly
