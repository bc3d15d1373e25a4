// The snippets file (loading, setting aside, writing) and performing a snippet by pasting
// it into the application in front or copying it.
#include "tests/app/extras/extras_controller_fixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace orbly {
namespace {

namespace fs = std::filesystem;
using testing::ManualScheduler;
using testing::WarningLog;

// Takes the snippet store through its life: bytes put into a temporary snippets.json are loaded,
// changed, saved and loaded again by a second store, which stands for a restart. A loaded store
// then pastes snippets through a fake clipboard, key poster and workspace. All delays run on a
// manual clock, so save retries, the key press and the return of the user's clipboard happen when
// a test advances it and not before. The JSON text is put together from small helpers so that each
// case shows just the fields it is about.
std::string snippetJson(const std::string& id, const std::string& fields = {}) {
    return R"({"id": ")" + id + "\"" + fields + "}";
}

// Takes snippets already joined by commas. Versions 0 and 1 are loaded by the tests below, while 2
// stands for a file from a newer format.
std::string fileJson(const std::string& snippets, int version = 1) {
    return R"({"snippets": [)" + snippets + R"(], "version": )" + std::to_string(version) + "}";
}

// Pads the number to twelve digits: 1 gives 00000000-0000-0000-0000-000000000001. The 36
// characters and the closing zero fit into the 40 bytes.
std::string uuid(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", n);
    return text;
}

class ExtrasSnippetStoreTest : public ::testing::Test {
protected:
    ExtrasSnippetStoreTest() { settings.registerDefaults(ExtrasDefaults::registrationDefaults()); }

    // Every call gives a fresh store on the same file, not yet loaded. It keeps pointers to the
    // fixture's fakes, so it has to go before they do.
    std::unique_ptr<ExtrasSnippetStore> makeStore() {
        ExtrasSnippetStore::Environment env;
        env.file = file;
        env.settings = &settings;
        env.pasteboard = &pasteboard;
        env.clipboard = &clipboard;
        env.keys = &keys;
        env.scheduler = clock.scheduler();
        env.showMessage = [this](const NotchMessage& message) { messages.push_back(message); };
        return std::make_unique<ExtrasSnippetStore>(std::move(env));
    }
    // Creates the folder first, because a stream does not, and replaces earlier content. The
    // temporary stream closes here, so the bytes are on disk on return.
    void writeFile(const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << bytes;
    }
    // The mask drops the file type from the mode and keeps the permission bits: 0100600 becomes
    // 0600.
    static mode_t modeOf(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_mode & 07777;
    }

    QTemporaryDir dir;
    fs::path folder = fs::path(dir.path().toStdString()) / "Orbly";
    fs::path file = folder / "snippets.json";
    MemorySettingsStore settings;
    ManualScheduler clock;
    platform::FakeSystemClipboard clipboard;
    platform::FakeKeyPoster keys;
    platform::FakeWorkspace workspace;
    // The last value, 1, is the process id the pasteboard takes for its own. It is declared after
    // the fakes it points to.
    ExtrasPasteboard pasteboard{{&clipboard, &keys, &workspace, clock.scheduler(), 1}};
    std::vector<NotchMessage> messages;
};

TEST_F(ExtrasSnippetStoreTest, WithoutAFileTheStarterSnippetsLiveInMemoryOnly) {
    auto store = makeStore();
    store->load();
    ASSERT_EQ(store->library().snippets.size(), 2);
    EXPECT_EQ(store->library().snippets[0].keyword, u"date"_qs);
    EXPECT_EQ(store->library().snippets[1].body, u"> {clipboard}"_qs);
    EXPECT_FALSE(fs::exists(folder));
    // Loading happens once: a changed library is not read over.
    store->setLibrary(SnippetLibrary());
    store->load();
    EXPECT_TRUE(store->library().snippets.isEmpty());

    auto restarted = makeStore();
    restarted->load();
    auto again = makeStore();
    again->load();
    // The starters are made anew with fresh ids on each start, as they were never written.
    EXPECT_NE(restarted->library().snippets[0].id, again->library().snippets[0].id);
}

TEST_F(ExtrasSnippetStoreTest, TheFileIsReadByTheLibrarysRules) {
    const std::string a = uuid(1), b = uuid(2);
    struct Case {
        const char* name;
        std::string bytes;
        QStringList keywords;  // of the snippets loaded, in order
        // Kept apart from the keywords so that a case can check the number alone, as the one with
        // 150 snippets does.
        qsizetype count;
    };
    std::string many;
    // Writes ids 1 to 150 with a comma before each but the first, so the cut to 100 is due to the
    // limit and not to duplicates.
    for (int i = 1; i <= 150; ++i) {
        many += (i > 1 ? "," : "") + snippetJson(uuid(i));
    }
    const Case cases[] = {
        {"duplicate ids keep the first", fileJson(snippetJson(a, R"(, "keyword": "one")") + "," +
                                                  snippetJson(b, R"(, "keyword": "two")") + "," +
                                                  snippetJson(a, R"(, "keyword": "three")")),
         {u"one"_qs, u"two"_qs}, 2},
        {"150 keep 100", fileJson(many), {}, 100},
        {"missing fields are empty", fileJson(snippetJson(a)), {QString()}, 1},
        {"keyword normalised", fileJson(snippetJson(a, R"(, "keyword": "My Key", "name": "  Sig  ")")),
         {u"mykey"_qs}, 1},
        {"lower-case id and version 0", fileJson(snippetJson("6f9619ff-8b86-d011-b42d-00c04fc964ff"), 0),
         {QString()}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        auto store = makeStore();
        store->load();
        EXPECT_EQ(store->library().snippets.size(), c.count);
        for (qsizetype i = 0; i < c.keywords.size(); ++i) {
            EXPECT_EQ(store->library().snippets[i].keyword, c.keywords[i]);
        }
        // Duplicates, surplus snippets and missing fields are put right in memory; none of them
        // makes the file count as unreadable.
        EXPECT_FALSE(fs::exists(folder / "snippets.unreadable.json"));
    }
}

TEST_F(ExtrasSnippetStoreTest, AFileItCannotReadIsSetAsideAndTheLibraryStartsEmpty) {
    const std::string newer = fileJson(snippetJson(uuid(1), R"(, "body": "mine")"), 2);
    // An older aside copy gives way.
    writeFile("older copy");
    fs::rename(file, folder / "snippets.unreadable.json");
    // Broken JSON, a missing version and a newer version. The null entry stands for the last,
    // whose text is built by a helper and so is not a literal.
    const char* bad[] = {"{not json", R"({"snippets": []})", nullptr};
    for (const char* bytes : bad) {
        const std::string content = bytes ? bytes : newer;
        SCOPED_TRACE(content);
        writeFile(content);
        auto store = makeStore();
        store->load();
        // Empty rather than the starter snippets, which are for a start without any file.
        EXPECT_TRUE(store->library().snippets.isEmpty());
        EXPECT_FALSE(fs::exists(file));
        std::ifstream aside(folder / "snippets.unreadable.json");
        // The copy holds the exact bytes of this round, so it has replaced the one from the round
        // before.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), content);
        // Saving goes on with a fresh file.
        store->save();
        EXPECT_TRUE(fs::exists(file));
        fs::remove(file);
    }
}

TEST_F(ExtrasSnippetStoreTest, AFileThatCannotBeSetAsideHoldsSavesBackUntilItCanBe) {
    const std::string broken = "{broken";
    writeFile(broken);
    // A folder in the aside copy's place cannot be replaced by the file.
    fs::create_directories(folder / "snippets.unreadable.json" / "inside");
    auto store = makeStore();
    store->load();
    EXPECT_TRUE(store->isUnreadable());
    EXPECT_TRUE(store->library().snippets.isEmpty());
    EXPECT_EQ(store->notice(), u"snippets.json could not be read or set aside; it is left as it is."_qs);
    // A change made while the damaged file is still in place. The save must fail rather than
    // overwrite the only copy of the user's bytes.
    store->setLibrary(SnippetLibrary({Snippet(Uuid::random(), u"n", u"k", u"body")}));
    store->save();
    const auto read = [](const fs::path& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(file), broken);
    EXPECT_TRUE(store->isSaveFailing());

    // Once the way is clear the next try sets the file aside and saves the change.
    fs::remove_all(folder / "snippets.unreadable.json");
    // The first retry is due after one second. It moves the file aside before writing, so the
    // broken bytes end up in the copy and the change in a new file.
    clock.advance(1.0);
    EXPECT_FALSE(store->isSaveFailing());
    EXPECT_EQ(read(folder / "snippets.unreadable.json"), broken);
    auto restarted = makeStore();
    restarted->load();
    EXPECT_EQ(restarted->library(), store->library());
    EXPECT_EQ(store->notice(), u"snippets.json could not be read and was set aside as snippets.unreadable.json."_qs);
}

TEST_F(ExtrasSnippetStoreTest, TheWrittenFileIsPrivateSortedAndPlainJson) {
    auto store = makeStore();
    store->load();
    const Uuid id = *Uuid::parse("6f9619ff-8b86-d011-b42d-00c04fc964ff");
    store->setLibrary(SnippetLibrary({Snippet(id, u"Sig", u"sig", u"Best/Ann")}));
    store->save();
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    QFile written(QString::fromStdString(file.string()));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // Keys are in alphabetical order at both levels: "snippets" before "version" outside, and
    // body, id, keyword, name inside. The quotes are part of the search so that a value such as
    // sig is not taken for a key.
    const qsizetype body = bytes.indexOf("\"body\""), idKey = bytes.indexOf("\"id\""),
                    keyword = bytes.indexOf("\"keyword\""), name = bytes.indexOf("\"name\""),
                    snippets = bytes.indexOf("\"snippets\""), version = bytes.indexOf("\"version\"");
    EXPECT_TRUE(snippets < body && body < idKey && idKey < keyword && keyword < name && name < version) << bytes.data();
    // The id was parsed from lower case but is written in upper case; reading accepts both.
    EXPECT_TRUE(bytes.contains("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

    // Another JSON reader takes it as it is.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import json,sys; d=json.load(open(sys.argv[1])); "
                                 "print(d['version'], d['snippets'][0]['body'])"),
                  QString::fromStdString(file.string())});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0);
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), QByteArray("1 Best/Ann"));

    // Read back as written.
    auto restarted = makeStore();
    restarted->load();
    EXPECT_EQ(restarted->library(), store->library());
}

TEST_F(ExtrasSnippetStoreTest, AFailedSaveIsLogged) {
    WarningLog log;
    // A file where the folder should be.
    fs::create_directories(folder.parent_path());
    // No folder can be created where a file has the name, so the save fails whatever rights the
    // test runs with.
    std::ofstream(folder) << "x";
    auto store = makeStore();
    store->load();
    store->save();
    ASSERT_FALSE(WarningLog::lines().isEmpty());
    EXPECT_TRUE(WarningLog::lines().back().startsWith(u"Orbly: couldn't save snippets ("_qs))
        << WarningLog::lines().back().toStdString();
}

// A change that cannot be saved is said where the user is, kept, and saved once the file
// can be written again.
TEST_F(ExtrasSnippetStoreTest, AChangeThatCannotBeSavedIsSaidKeptAndSavedLater) {
    // snippets.json is a folder: it can be neither read nor replaced.
    fs::create_directories(file);
    auto store = makeStore();
    // Attached before the load so that the notice from loading is counted as well.
    QSignalSpy notices(store.get(), &ExtrasSnippetStore::noticeChanged);
    store->load();
    // Only the start and the end are compared, since the reason between the brackets varies.
    EXPECT_TRUE(store->notice().startsWith(u"snippets.json could not be read ("_qs)) << store->notice().toStdString();
    EXPECT_TRUE(store->notice().endsWith(u"); it is left as it is."_qs)) << store->notice().toStdString();
    SnippetLibrary library = store->library();
    const Snippet added(*Uuid::parse(uuid(7)), u"Sign-off"_qs, u"bye"_qs, u"Best, Ann"_qs);
    ASSERT_TRUE(library.upsert(added));
    store->setLibrary(library);
    store->save();
    EXPECT_TRUE(store->isSaveFailing());
    EXPECT_TRUE(store->notice().contains(u"Snippets can't be saved ("_qs)) << store->notice().toStdString();
    EXPECT_TRUE(store->notice().endsWith(u"Your changes are kept and saved as soon as that works."_qs));

    // Retried with back-off while it keeps failing: 1 s, then 2 s.
    clock.advance(1.0);
    EXPECT_TRUE(store->isSaveFailing());
    fs::remove(file);
    clock.advance(1.9);
    EXPECT_FALSE(fs::exists(file));
    clock.advance(0.1);
    EXPECT_FALSE(store->isSaveFailing());
    // The notice changes when something fails and again once the save succeeds, so a view
    // listening to the signal is told of both.
    EXPECT_GE(notices.count(), 2);
    auto restarted = makeStore();
    restarted->load();
    EXPECT_EQ(restarted->library(), store->library());
    EXPECT_TRUE(restarted->notice().isEmpty());
}

TEST_F(ExtrasSnippetStoreTest, AFileSetAsideIsSaid) {
    writeFile("not json");
    auto store = makeStore();
    store->load();
    EXPECT_TRUE(store->library().snippets.empty());
    EXPECT_EQ(store->notice(), u"snippets.json could not be read and was set aside as snippets.unreadable.json."_qs);
}

constexpr std::uint32_t kEditorWindow = 0x400001;

// Starts with an editor, process 42, in front and holding the keyboard, and with the user's own
// text on the clipboard. Pressing paste makes the focused window read the clipboard, as a real
// application would. That read matters, because the user's text is not put back before it.
class ExtrasSnippetPasteTest : public ExtrasSnippetStoreTest {
protected:
    ExtrasSnippetPasteTest() {
        store = makeStore();
        store->load();
        workspace.front = platform::RunningApplication{42, platform::AppIdentity{}, kEditorWindow};
        keys.focus = kEditorWindow;
        keys.onPaste = [this](platform::PasteChord) {
            if (keys.focus) {
                clipboard.readBy(*keys.focus);
            }
        };
        clipboard.writeText(u"the user's words"_qs, false);
    }
    std::unique_ptr<ExtrasSnippetStore> store;
    // Both spellings of the placeholder are replaced, so the case of its letters does not matter.
    const Snippet quote{Uuid::random(), u"Quote", u"q", u"> {CLIPBOARD} {clipboard}!"};
};

TEST_F(ExtrasSnippetPasteTest, ABlankBodyDoesNothing) {
    // The fixture has already written once, so the count is compared with this start and not with
    // zero.
    const int writes = clipboard.writes;
    EXPECT_FALSE(store->paste(Snippet(Uuid::random(), u"Name", u"k", u" \n\t ")));
    clock.advance(1);
    EXPECT_EQ(clipboard.writes, writes);
    EXPECT_EQ(keys.pastes, 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ExtrasSnippetPasteTest, DirectPasteWritesTransientlyPressesCtrlVThenPutsTheClipboardBack) {
    ASSERT_TRUE(store->paste(quote));
    // The key press comes between 0.11 and 0.13 s. The snippet is still on the clipboard at 0.63
    // s, giving the application time to read it, and the user's text is back by 0.83 s.
    clock.advance(0.11);
    EXPECT_EQ(keys.pastes, 0);
    EXPECT_EQ(clipboard.string(), u"the user's words"_qs) << "the palette lets go of the keyboard first";
    clock.advance(0.02);
    EXPECT_EQ(keys.pastes, 1);
    // The placeholders were filled from the clipboard as it was before the snippet replaced it.
    EXPECT_EQ(clipboard.string(), u"> the user's words the user's words!"_qs);
    EXPECT_TRUE(clipboard.types().contains(platform::ClipboardTypes::transient.toString()));
    clock.advance(0.5);
    EXPECT_EQ(clipboard.string(), u"> the user's words the user's words!"_qs);
    clock.advance(0.2);
    EXPECT_EQ(clipboard.string(), u"the user's words"_qs);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ExtrasSnippetPasteTest, ACopyByTheUserBeforeTheRestoreStays) {
    ASSERT_TRUE(store->paste(quote));
    clock.advance(0.5);
    // At 0.5 s the snippet has been pasted and its restore is still to come. The newer copy must
    // cancel that restore, or the user would lose it.
    clipboard.writeText(u"copied meanwhile"_qs, false);
    clock.advance(3);
    EXPECT_EQ(clipboard.string(), u"copied meanwhile"_qs);
}

// xterm took Control+V as a control character: a terminal gets the chord it pastes with,
// PRIMARY holding the snippet, and the user's clipboard comes back only once it has read it.
TEST_F(ExtrasSnippetPasteTest, ATerminalGetsItsOwnPasteAndTheClipboardWaitsForItsRead) {
    workspace.front = platform::RunningApplication{42, platform::AppIdentity{u"debian-xterm"_qs, {}, u"XTerm"_qs, {}},
                                                   kEditorWindow};
    std::optional<QString> primaryAtPaste;
    // Replaces the handler that reads at once, so the test decides when the terminal reads.
    // PRIMARY is noted at the moment of the key press, because setting it later would be too late
    // for the paste.
    keys.onPaste = [this, &primaryAtPaste](platform::PasteChord) { primaryAtPaste = clipboard.primary(); };
    ASSERT_TRUE(store->paste(Snippet(Uuid::random(), u"", u"", u"ls -l")));
    clock.advance(0.12);
    EXPECT_EQ(keys.keys, std::vector<QString>{u"Shift+Insert"_qs});
    EXPECT_EQ(primaryAtPaste, u"ls -l"_qs);
    clock.advance(1.0);
    EXPECT_EQ(clipboard.string(), u"ls -l"_qs) << "not read yet: the snippet stays";
    // Without this read the snippet is still there after a full second; within 0.25 s of it the
    // user's text returns.
    clipboard.readBy(kEditorWindow);
    clock.advance(0.25);
    EXPECT_EQ(clipboard.string(), u"the user's words"_qs);
}

TEST_F(ExtrasSnippetPasteTest, AWindowThatWillNotTakeTheKeyboardGetsNothingAndTheSnippetIsCopied) {
    // The keyboard is with another window and the editor refuses it, so pressing the keys would
    // paste into the wrong place. After five seconds nothing has been pressed, and the snippet
    // stays on the clipboard for the user to paste.
    keys.focus = 0x999999;
    keys.refusing = {kEditorWindow};
    ASSERT_TRUE(store->paste(quote));
    clock.advance(5);
    EXPECT_EQ(keys.pastes, 0);
    EXPECT_EQ(clipboard.string(), u"> the user's words the user's words!"_qs);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title(), u"Snippet copied"_qs);
}

TEST_F(ExtrasSnippetPasteTest, WithoutTheWayToPasteTheTextIsCopiedWithAMessage) {
    struct Case {
        const char* name;
        bool pasteOn;
        bool trusted;
        bool otherInFront;
    };
    const Case cases[] = {
        {"Orbly itself in front", true, true, false},
        {"paste switched off", false, true, true},
        {"keys cannot be posted", true, false, true},
    };
    // Each row sets all three conditions anew, so no case depends on the one before. Process 1 is
    // the pasteboard's own id, which means that no other application is in front.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setValue(ExtrasDefaults::snippetsPasteKey, c.pasteOn);
        keys.trusted = c.trusted;
        if (c.otherInFront) {
            workspace.front = platform::RunningApplication{42, platform::AppIdentity{}, kEditorWindow};
        } else {
            workspace.front = platform::RunningApplication{1, platform::AppIdentity{}, 0x100001};
        }
        messages.clear();
        ASSERT_TRUE(store->paste(Snippet(Uuid::random(), u"", u"", u"Kind regards")));
        clock.advance(1);
        EXPECT_EQ(clipboard.string(), u"Kind regards"_qs);
        // Here the snippet is an ordinary copy that stays for the user to paste, so it carries no
        // transient marker and nothing is restored afterwards.
        EXPECT_FALSE(clipboard.types().contains(platform::ClipboardTypes::transient.toString()));
        // The counter is never reset, so this also covers the earlier cases.
        EXPECT_EQ(keys.pastes, 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title(), u"Snippet copied"_qs);
        EXPECT_EQ(messages[0].subtitle(), u"Press Ctrl+V to paste it"_qs);
        EXPECT_EQ(messages[0].symbol(), u"text.quote"_qs);
        EXPECT_EQ(messages[0].seconds(), 3.0);
    }
}

}  // namespace
}  // namespace orbly
