// The palette's feature extensions: registration order, routing by namespace, and the
// registry the notch actions run feature commands through.
#include "app/shell/notch_actions.h"
#include "app/shell/notch_host.h"
#include "app/shell/notch_view_model.h"
#include "app/shell/palette_extension_registry.h"

#include <gtest/gtest.h>

#include <vector>

namespace orbly::test {
namespace {

// Uses the id for the first two fields and for the command, so a test can recognise an item by its
// id alone.
PaletteItem paletteItem(const QString& id) {
    return {id, id, std::nullopt, QStringLiteral("clock"), NotchCommand::runExtension(id), {}};
}

// Builds extensions whose commands are noted down instead of carried out. The run callback keeps a
// pointer to the recorder, so the recorder has to stay in place while a registry may still run
// commands. The item list is copied at registration, whereas answer is read at each run and can be
// changed at any time.
struct Recorder {
    std::vector<std::pair<QString, std::optional<QString>>> runs;
    bool answer = true;

    PaletteExtensionRegistry::Extension extension(const QString& id, QStringList itemIDs) {
        return {id,
                [itemIDs] {
                    QList<PaletteItem> items;
                    for (const QString& item : itemIDs) {
                        items.append(paletteItem(item));
                    }
                    return items;
                },
                [this](const QString& command, const std::optional<QString>& argument) {
                    runs.emplace_back(command, argument);
                    return answer;
                }};
    }
};

// A notch that does nothing: the actions need one to run commands.
class IdleHost final : public QObject, public NotchHost {
public:
    // Reports itself closed, without a panel, and declines messages, so what the tests observe
    // comes from the actions and the registry.
    bool isOpen() const override { return false; }
    NotchPanel* panel() const override { return nullptr; }
    void open(std::optional<NotchTab>, bool) override {}
    void dismiss() override {}
    bool showMessage(const NotchMessage&) override { return false; }
};

// Flattens the registry's items into ids in the order it gives them, which makes the order of
// extensions comparable.
QStringList itemIDs(const PaletteExtensionRegistry& registry) {
    QStringList ids;
    for (const PaletteItem& item : registry.items()) {
        ids.append(item.id);
    }
    return ids;
}

// Traces the order: dictation, extras at first. Registering extras again replaces its two items
// with extras.ocr but leaves it last; registering dictation again then moves that behind it. Each
// id keeps a single entry, so the count stays at 2.
TEST(PaletteExtensionRegistry, ReRegisteringMovesTheExtensionBehindTheOthers) {
    PaletteExtensionRegistry registry;
    Recorder dictation, extras;
    registry.registerExtension(dictation.extension("dictation", {"dictation.toggle"}));
    registry.registerExtension(extras.extension("extras", {"extras.translate", "extras.snippet.a"}));
    EXPECT_EQ(itemIDs(registry), (QStringList{"dictation.toggle", "extras.translate", "extras.snippet.a"}));
    registry.registerExtension(extras.extension("extras", {"extras.ocr"}));
    registry.registerExtension(dictation.extension("dictation", {"dictation.toggle"}));
    ASSERT_EQ(registry.extensions().size(), 2u);
    EXPECT_EQ(itemIDs(registry), (QStringList{"extras.ocr", "dictation.toggle"}));
    // Ids are compared with case, so this removes nothing. An unknown id, further down, is ignored
    // as well.
    registry.unregisterExtension(QStringLiteral("Extras"));
    EXPECT_EQ(registry.extensions().size(), 2u);
    registry.unregisterExtension(QStringLiteral("extras"));
    registry.unregisterExtension(QStringLiteral("unknown"));
    EXPECT_EQ(itemIDs(registry), (QStringList{"dictation.toggle"}));
}

TEST(PaletteExtensionRegistry, CommandsReachTheirNamespaceWithTheFullIdAndArgument) {
    // One command, its argument and the extension that should get it. The namespace is the first
    // part that is not empty between the dots: a leading dot is skipped, and a bare namespace
    // counts too. An empty command or a different case reaches nobody.
    struct Case {
        QString command;
        std::optional<QString> argument;
        const char* reached;  // null: none
    };
    const Case cases[] = {
        {"extras.snippet.42", std::nullopt, "extras"},
        {"callnotes.show", QStringLiteral("url"), "callnotes"},
        {".extras.translate", std::nullopt, "extras"},
        {"extras", std::nullopt, "extras"},
        {"transcript.start", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},
        {"Extras.translate", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        // A new registry and new recorders for each case, so the run counts start from zero.
        PaletteExtensionRegistry registry;
        Recorder extras, notes;
        // Neither extension offers items, which shows that routing goes by the namespace and not
        // by the items listed.
        registry.registerExtension(extras.extension("extras", {}));
        registry.registerExtension(notes.extension("callnotes", {}));
        EXPECT_EQ(registry.run(c.command, c.argument), c.reached != nullptr);
        // When nobody should be reached this picks notes, and the two emptiness checks below then
        // cover both recorders.
        Recorder& expected = c.reached && QString::fromLatin1(c.reached) == "extras" ? extras : notes;
        Recorder& other = &expected == &extras ? notes : extras;
        if (c.reached) {
            ASSERT_EQ(expected.runs.size(), 1u);
            // The command arrives as it was sent, with its namespace and even a leading dot.
            EXPECT_EQ(expected.runs[0].first, c.command);
            EXPECT_EQ(expected.runs[0].second, c.argument);
        } else {
            EXPECT_TRUE(expected.runs.empty());
        }
        EXPECT_TRUE(other.runs.empty());
    }
    // The feature's own refusal is the answer.
    PaletteExtensionRegistry registry;
    Recorder refusing;
    refusing.answer = false;
    registry.registerExtension(refusing.extension("callnotes", {}));
    EXPECT_FALSE(registry.run(QStringLiteral("callnotes.capture"), QStringLiteral("url")));
    // The command did arrive, so a false from run can mean a refusal as well as a missing
    // extension.
    EXPECT_EQ(refusing.runs.size(), 1u);
}

TEST(PaletteExtensionRegistry, TheNotchActionsRunFeatureCommandsThroughTheAppsRegistry) {
    int beeps = 0;
    NotchActions actions([&beeps] { ++beeps; });
    NotchViewModel model({});
    IdleHost host;
    actions.attach(&model, &host, &host);
    // The registry belongs to these actions: asking again gives the same one, and it is also set
    // as their extensions collaborator.
    PaletteExtensionRegistry& registry = PaletteExtensionRegistry::of(actions);
    EXPECT_EQ(&PaletteExtensionRegistry::of(actions), &registry);
    EXPECT_EQ(actions.collaborators().extensions, &registry);

    // Nothing is registered under callnotes yet, so the command fails and beeps once.
    EXPECT_FALSE(actions.perform(NotchCommand::runExtension(QStringLiteral("callnotes.prompter"))));
    EXPECT_EQ(beeps, 1);
    Recorder notes;
    registry.registerExtension(notes.extension("callnotes", {"callnotes.show"}));
    // The extension lists callnotes.show, not callnotes.prompter, yet the command runs, because
    // the namespace is enough. The beep count stays at 1.
    EXPECT_TRUE(actions.perform(NotchCommand::runExtension(QStringLiteral("callnotes.prompter"))));
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(actions.paletteContent().extensions.size(), 1);
    // Unregistered: its commands vanish and beep.
    registry.unregisterExtension(QStringLiteral("callnotes"));
    EXPECT_TRUE(actions.paletteContent().extensions.isEmpty());
    EXPECT_FALSE(actions.perform(NotchCommand::runExtension(QStringLiteral("callnotes.prompter"))));
    EXPECT_EQ(beeps, 2);

    // Another app's actions have their own registry.
    NotchActions others([] {});
    EXPECT_NE(&PaletteExtensionRegistry::of(others), &registry);
}

}  // namespace
}  // namespace orbly::test
