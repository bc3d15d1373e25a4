/*
 * Exercises the folder of call notes on disk: one Markdown file for each key, named from a
 * readable slug and a hash, with front matter that the codec writes and reads back. Saving,
 * loading, removing and rekeying go by the file name derived from the key, whereas listing and
 * pruning take the key from what each file contains and so also see copies under other names. A
 * file that cannot be read is kept aside before a write takes its place. The prompter script and
 * the transcripts share the folder and must survive operations on notes. Every test gets its own
 * temporary folder and store.
 */
#include "kit/calls/call_note_store.h"

#include "kit/foundation/app_paths.h"
#include "kit/foundation/backup_exclusion.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/l10n.h"
#include "tests/kit/activities/activities_test_support.h"
#include "tests/support/temp_dir.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <utime.h>

#include <functional>
#include <string>

namespace orbly {
namespace {

using namespace Qt::StringLiterals;
using namespace std::string_literals;
using testing::modeOf;
using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
namespace fs = std::filesystem;

// All dates fall in March 2025 and in UTC, so the expected front matter and order do not depend on
// the machine's time zone.
QDateTime utc(int day, int hour, int minute = 0, int second = 0, int ms = 0) {
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute, second, ms), QTimeZone::utc());
}

class CallNoteStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        L10n::setBundle(std::make_shared<L10nBundle>(QStringLiteral("en"), QLocale::c(), nullptr));
    }

    // Title and creation time are fixed at "Title" and 1 March 09:00, so tests that change a note,
    // such as the rekey ones, can tell whether these were carried over.
    CallNote note(const char* key, QDateTime updated, const char* body = "body\n") const {
        return CallNote(QString::fromUtf8(key), u"Title"_s, utc(1, 9), updated, QString::fromUtf8(body));
    }
    static QStringList keys(const QList<CallNote>& notes) {
        QStringList result;
        for (const auto& n : notes) {
            result.append(n.key);
        }
        return result;
    }
    // Sets a file's modification time, so a note without front matter has a known date.
    static void touch(const fs::path& file, const QDateTime& date) {
        // The access time comes first, then the modification time. Both hold whole seconds, so
        // dates passed here should have no milliseconds if they are compared later.
        const utimbuf times{date.toSecsSinceEpoch(), date.toSecsSinceEpoch()};
        // A failed ASSERT returns from this helper only, not from the test that called it.
        ASSERT_EQ(::utime(file.c_str(), &times), 0);
    }

    // Must stay declared before store, whose initialiser uses its path: members are initialised in
    // order of declaration, and the folder also outlives the store.
    TempDir base;
    CallNoteStore store = CallNoteStore::standard(base.path());
};

TEST_F(CallNoteStoreTest, FileNames) {
    EXPECT_EQ(CallNoteStore::fileName(u"abc"_s), u"abc-e71fa2190541574b.md"_s);
    // An empty key still gets a valid name, with "call" standing in for the missing slug.
    EXPECT_EQ(CallNoteStore::fileName(u""_s), u"call-cbf29ce484222325.md"_s);
    const struct {
        QString key;
        const char* slug;
    } cases[] = {
        {u"a b"_s, "a-b"},
        {u"a -b"_s, "a--b"},
        {u".a..b."_s, "a..b"},
        {u"us.zoom.xos@2025-03-07T09:05"_s, "us.zoom.xos-2025-03-07T09-05"},
        {u"event:ABC/1"_s, "event-ABC-1"},
        {u"éèê"_s, "call"},
        {QString(100, u'x'), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        // The cut comes after the trimming and may leave a dash.
        {QString(59, u'x') + u" y"_s, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx-"},
    };
    // A space, colon, slash or @ becomes a dash, and a dash already there is kept, so "a -b" gives
    // "a--b". Dots at the ends go, but inner ones stay. The slug is cut at 60 characters: 59 x, a
    // dash and y make 61, so the y falls off.
    for (const auto& c : cases) {
        const QString name = CallNoteStore::fileName(c.key);
        // The slug, "-", 16 hex digits, ".md".
        EXPECT_EQ(name.chopped(20), QString::fromUtf8(c.slug)) << name.toStdString();
        EXPECT_TRUE(QRegularExpression(u"^-[0-9a-f]{16}\\.md$"_s).match(name.right(20)).hasMatch()) << name.toStdString();
    }
    // Both keys have the same slug, "call", so only the hash keeps their notes in separate files.
    EXPECT_NE(CallNoteStore::fileName(u"é"_s), CallNoteStore::fileName(u"è"_s));
    EXPECT_EQ(store.directory, base.path() / "Orbly" / "Call Notes");
    // The app's base is the folder above its data folder.
    EXPECT_EQ(CallNoteStore::standard(appFolder()->parent_path()).directory, *appFolder() / "Call Notes");
}

TEST_F(CallNoteStoreTest, EncodesTheSixFrontMatterLines) {
    // The quotes in the title have to be escaped to keep it on one readable line, and the slash is
    // escaped as well. The 500 ms of the creation time are cut off.
    const CallNote n(u"event:42"_s, u"Plan \"Q2\" / Budget"_s, utc(7, 9, 5, 1, 500), utc(7, 10), u"# Plan\n"_s);
    EXPECT_EQ(CallNoteCodec::encode(n), u"---\n"
                                        "key: \"event:42\"\n"
                                        "title: \"Plan \\\"Q2\\\" \\/ Budget\"\n"
                                        "created: \"2025-03-07T09:05:01Z\"\n"
                                        "updated: \"2025-03-07T10:00:00Z\"\n"
                                        "---\n"
                                        "# Plan\n"_s);
}

TEST_F(CallNoteStoreTest, RoundTripsLoseOnlySubSecondsAndCarriageReturns) {
    const QDateTime fallback = utc(9, 12);
    const struct {
        CallNote note;
        CallNote expected;
    } cases[] = {
        {CallNote(u"k"_s, u"Ünïcødé 👋\nline"_s, utc(7, 9, 5, 1, 500), utc(7, 10, 0, 0, 999), u"a\r\nb\n\n"_s),
         CallNote(u"k"_s, u"Ünïcødé 👋\nline"_s, utc(7, 9, 5, 1), utc(7, 10), u"a\nb\n\n"_s)},
        {CallNote(u""_s, u""_s, utc(7, 9), utc(7, 9), u"\nstarts blank"_s),
         CallNote(u"fallback"_s, u""_s, utc(7, 9), utc(7, 9), u"\nstarts blank"_s)},
        {CallNote(u"k"_s, u"t"_s, utc(7, 9), utc(7, 9), u""_s), CallNote(u"k"_s, u"t"_s, utc(7, 9), utc(7, 9), u""_s)},
    };
    for (const auto& c : cases) {
        // Milliseconds are cut, not rounded: 10:00:00.999 comes back as 10:00:00. A line break in
        // the title survives because it is escaped, a leading blank line of the body is kept, and
        // an empty key is replaced by the fallback on reading.
        EXPECT_EQ(CallNoteCodec::decode(CallNoteCodec::encode(c.note), u"fallback"_s, fallback), c.expected);
    }
}

TEST_F(CallNoteStoreTest, DecodingFallsBack) {
    const QDateTime fallback = utc(9, 12);
    const struct {
        const char* what;
        QString text;
        CallNote expected;
    } cases[] = {
        {"no front matter", u"Hello\n---\nkey: \"x\"\n---\n"_s,
         CallNote(u"fb"_s, u"Call"_s, fallback, fallback, u"Hello\n---\nkey: \"x\"\n---\n"_s)},
        {"never closed", u"---\nkey: \"x\"\nbody"_s,
         CallNote(u"fb"_s, u"Call"_s, fallback, fallback, u"---\nkey: \"x\"\nbody"_s)},
        {"CR LF", u"---\r\nkey: \"x\"\r\n---\r\nA\r\nB"_s, CallNote(u"x"_s, u"Call"_s, fallback, fallback, u"A\nB"_s)},
        {"empty quoted key, empty title", u"---\nkey: \"\"\ntitle: \"\"\n---\n"_s,
         CallNote(u"fb"_s, u""_s, fallback, fallback, u""_s)},
        {"unreadable created, no updated", u"---\ncreated: \"yesterday\"\n---\n"_s,
         CallNote(u"fb"_s, u"Call"_s, fallback, fallback, u""_s)},
        {"created after the fallback", u"---\ncreated: \"2025-03-10T08:00:00Z\"\n---\n"_s,
         CallNote(u"fb"_s, u"Call"_s, utc(10, 8), utc(10, 8), u""_s)},
        {"created before the fallback", u"---\ncreated: \"2025-03-01T08:00:00+01:00\"\n---\n"_s,
         CallNote(u"fb"_s, u"Call"_s, utc(1, 7), fallback, u""_s)},
        {"raw values", u"---\n key :  plain value \t\ntitle: \"a\" b\nnoise\nkey: \"last\"\n---\nX"_s,
         CallNote(u"last"_s, u"\"a\" b"_s, fallback, fallback, u"X"_s)},
        {"unquoted key", u"---\nkey: plain value\n---\n"_s, CallNote(u"plain value"_s, u"Call"_s, fallback, fallback, u""_s)},
    };
    // Front matter counts only if it opens on the first line and is closed; otherwise the whole
    // text is body. A missing title becomes "Call", but an empty quoted one stays empty. Of
    // repeated keys the last wins, and a value not quoted as a whole is taken as it stands.
    // Without an update time the later of creation and fallback is used: created on 10 March gives
    // 10 March, created on 1 March gives the fallback, 9 March.
    for (const auto& c : cases) {
        EXPECT_EQ(CallNoteCodec::decode(c.text, u"fb"_s, fallback), c.expected) << c.what;
    }
}

TEST_F(CallNoteStoreTest, SaveWritesPrivateFilesInAPrivateMarkedFolder) {
    // Under this mask a plainly created file would be readable by others, so the 0600 checked
    // below has to come from the store.
    const testing::ScopedUmask open(0022);
    // The folder exists beforehand with wider rights, so saving must tighten an existing folder
    // and not just create a private one.
    fs::create_directories(store.directory);
    ::chmod(store.directory.c_str(), 0755);
    const CallNote n = note("us.zoom.xos@2025-03-07T09:05", utc(7, 10), "# Call/1\n");
    ASSERT_TRUE(store.save(n).has_value());
    const fs::path file = store.fileURL(n.key);
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(store.directory), 0700);
    // If the base folder can neither be queried nor marked, the check is skipped, so the test
    // still passes on file systems without such attributes.
    if (backup_exclusion::isExcluded(base.path()).has_value() || backup_exclusion::exclude(base.path())) {
        // The file system keeps user attributes.
        EXPECT_EQ(backup_exclusion::isExcluded(store.directory), true);
    }
    EXPECT_EQ(store.load(n.key), n);
    EXPECT_EQ(readBytes(file).substr(0, 4), "---\n");

    // loadOrCreate keeps a stored note and writes a new one.
    EXPECT_EQ(store.loadOrCreate(n.key, u"Other"_s, u"x"_s, utc(8, 9)), n);
    const auto created = store.loadOrCreate(u"new"_s, u"New"_s, u"- \n"_s, utc(8, 9));
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(*created, CallNote(u"new"_s, u"New"_s, utc(8, 9), utc(8, 9), u"- \n"_s));
    EXPECT_EQ(store.load(u"new"_s), *created);

    // Not UTF-8: unreadable.
    writeBytes(store.fileURL(u"bad"_s), "---\n\xff\n");
    EXPECT_FALSE(store.load(u"bad"_s));
    EXPECT_FALSE(store.load(u"missing"_s));
}

TEST_F(CallNoteStoreTest, AFileWhereTheFolderBelongsFailsEveryWrite) {
    fs::create_directories(base.path() / "Orbly");
    // A regular file takes the folder's path, so the folder can be neither created nor entered.
    // The store must not delete it to make room.
    writeBytes(store.directory, "not a folder");
    const auto saved = store.save(note("k", utc(7, 9)));
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().errnum, ENOTDIR);
    // A note that could not be stored is reported as a failure and not handed out as if it
    // existed.
    EXPECT_FALSE(store.loadOrCreate(u"k"_s, u"t"_s, u"b"_s, utc(7, 9)).has_value());
    EXPECT_FALSE(store.savePrompterScript(u"script"_s).has_value());
    EXPECT_EQ(readBytes(store.directory), "not a folder");
    // Reading takes the same obstacle as having no notes and no script.
    EXPECT_TRUE(store.all().isEmpty());
    EXPECT_FALSE(store.loadPrompterScript());
}

TEST_F(CallNoteStoreTest, AllListsNotesNewestFirst) {
    // Five of the notes share one update time, so their order rests on the key alone.
    ASSERT_TRUE(store.save(note("b", utc(7, 9))).has_value());
    ASSERT_TRUE(store.save(note("a", utc(7, 9))).has_value());
    ASSERT_TRUE(store.save(note("newest", utc(8, 9))).has_value());
    ASSERT_TRUE(store.save(note("\u00c9", utc(7, 9))).has_value());
    ASSERT_TRUE(store.save(note("\U0001F600", utc(7, 9))).has_value());
    ASSERT_TRUE(store.save(note("\uFF21", utc(7, 9))).has_value());
    // Without front matter the key is the file name without its extension, and the date is the
    // file's modification time, which is set here to place the note after the ties.
    writeBytes(store.directory / "plain.md", "no front matter");
    touch(store.directory / "plain.md", utc(6, 9));
    // The extension is matched with its case, so this file is not listed. The next one is,
    // although its name starts with a dot.
    writeBytes(store.directory / "SHOUT.MD", "---\nkey: \"shout\"\n---\n");
    writeBytes(store.directory / ".hidden.md", "---\nkey: \"hidden\"\nupdated: \"2025-03-05T00:00:00Z\"\n---\n");
    ASSERT_TRUE(store.savePrompterScript(u"Read me"_s).has_value());
    // Subfolders are not entered, and a folder is no note even when its name ends in .md.
    fs::create_directory(store.directory / "Transcripts");
    writeBytes(store.directory / "Transcripts" / "t.md", "---\nkey: \"transcript\"\n---\n");
    fs::create_directory(store.directory / "folder.md");

    // Ties by code point: U+FF21 before U+1F600, which UTF-16 order would swap.
    EXPECT_EQ(keys(store.all()), (QStringList{u"newest"_s, u"a"_s, u"b"_s, u"\u00c9"_s, u"\uFF21"_s, u"\U0001F600"_s,
                                              u"plain"_s, u"hidden"_s}));
    const CallNote plain = store.all()[6];
    EXPECT_EQ(plain.updatedAt, utc(6, 9));
    EXPECT_EQ(plain.body, u"no front matter"_s);
    EXPECT_EQ(store.loadPrompterScript(), u"Read me"_s);

    // Deletes what counts as a note and leaves the rest: the script, the transcripts and the
    // upper-case file all stay.
    store.deleteAll();
    EXPECT_TRUE(store.all().isEmpty());
    EXPECT_TRUE(fs::exists(store.directory / "prompter.txt"));
    EXPECT_TRUE(fs::exists(store.directory / "Transcripts" / "t.md"));
    EXPECT_TRUE(fs::exists(store.directory / "SHOUT.MD"));
}

// "Delete All" means every copy of a note: those kept aside when they could not be read and
// what a write cut short left, not only the notes themselves.
TEST_F(CallNoteStoreTest, DeleteAllTakesTheCopiesKeptAside) {
    ASSERT_TRUE(store.save(note("kept", utc(7, 9))).has_value());
    const fs::path file = store.directory / CallNoteStore::fileName(u"kept"_s).toStdString();
    // The note's own file becomes invalid UTF-8, so the save that follows has to move it aside
    // before writing.
    writeBytes(file, "---\nkey: \"kept\"\n---\nsecret \xff\xfe");
    ASSERT_TRUE(store.save(note("kept", utc(7, 10))).has_value());
    // Follows the pattern of the writer's temporary files. It is planted after the last save of
    // this note because a save clears the leftovers of its own file.
    writeBytes(store.directory / ("." + file.filename().string() + ".0123456789ab.tmp"), "secret, half written");
    ASSERT_TRUE(store.savePrompterScript(u"Read me"_s).has_value());
    // Reads the folder directly, since store.all() shows neither the copies kept aside nor
    // temporary files. Directory order is unspecified, hence the sort.
    const auto names = [this] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(store.directory)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    };
    // Makes sure there is a copy to delete; without this the final check could pass although
    // nothing had ever been moved aside.
    const auto before = names();
    ASSERT_TRUE(std::any_of(before.begin(), before.end(), [](const std::string& name) {
        return name.ends_with(".corrupt");
    })) << "the unreadable file was kept aside";

    store.deleteAll();
    EXPECT_EQ(names(), std::vector<std::string>{"prompter.txt"});
}

// Large folders are read in slices on several threads: every note must come back once,
// whole, in the same order a small folder gives.
TEST_F(CallNoteStoreTest, ALargeFolderListsEveryNoteOnceInOrder) {
    ASSERT_TRUE(store.ensureDirectory().has_value());
    constexpr int kCount = 1100;
    // Padding to four digits makes the order of the keys as text equal to the order of their
    // numbers, which the expected list relies on.
    const auto key = [](int i) { return u"n"_s + QString::number(i).rightJustified(4, u'0'); };
    const auto body = [](int i) { return u"Zürich 会議 👍 "_s + QString::number(i) + u'\n'; };
    for (int i = 0; i < kCount; ++i) {
        const fs::path file = store.directory / CallNoteStore::fileName(key(i)).toStdString();
        // Files 3, 10, 17 and so on are not UTF-8. They must drop out without disturbing their
        // neighbours.
        if (i % 7 == 3) {
            writeBytes(file, "---\nkey: \"bad\"\n---\n\xff\xfe");
            continue;
        }
        // The minute repeats every 50 notes, so 22 files share each update time before the
        // unreadable ones are taken out. Both the order by time and the order of ties are tested.
        const CallNote n(key(i), u"T"_s, utc(1, 9), utc(7, 9, i % 50), body(i));
        writeBytes(file, CallNoteCodec::encode(n).toStdString());
    }

    QStringList expected;
    // Newest minute first, and within a minute ascending numbers: minute 49 gives 49, 99, 149 and
    // so on, leaving out the unreadable ones.
    for (int minute = 49; minute >= 0; --minute) {
        for (int i = minute; i < kCount; i += 50) {
            if (i % 7 != 3) {
                expected.append(key(i));
            }
        }
    }
    const QList<CallNote> notes = store.all();
    ASSERT_EQ(keys(notes), expected);
    for (const CallNote& n : notes) {
        // The expected body is worked out from the key, n0007 giving 7, so a body attached to the
        // wrong note or a damaged multi-byte character shows up.
        EXPECT_EQ(n.body, body(n.key.mid(1).toInt())) << n.key.toStdString();
    }
}

TEST_F(CallNoteStoreTest, RemoveDeletesOnlyThatKeysFile) {
    ASSERT_TRUE(store.save(note("gone", utc(7, 9))).has_value());
    ASSERT_TRUE(store.save(note("other", utc(7, 9))).has_value());
    // A copy made in the file manager carries the same key under another name.
    writeBytes(store.directory / "gone copy.md", CallNoteCodec::encode(note("gone", utc(1, 9), "copy")).toStdString());
    ASSERT_TRUE(store.savePrompterScript(u"Read me"_s).has_value());
    fs::create_directory(store.directory / "Transcripts");
    writeBytes(store.directory / "Transcripts" / "t.md", "transcript");

    // Removal goes by the file name derived from the key, so the copy that only names the key in
    // its front matter stays.
    store.remove(u"gone"_s);
    EXPECT_FALSE(fs::exists(store.fileURL(u"gone"_s)));
    EXPECT_EQ(store.load(u"other"_s)->body, u"body\n"_s);
    EXPECT_EQ(readBytes(store.directory / "gone copy.md"),
              CallNoteCodec::encode(note("gone", utc(1, 9), "copy")).toStdString());
    EXPECT_EQ(store.loadPrompterScript(), u"Read me"_s);
    EXPECT_EQ(readBytes(store.directory / "Transcripts" / "t.md"), "transcript");

    // A key without a file is no error and touches nothing.
    store.remove(u"never saved"_s);
    store.remove(u"gone"_s);
    // The other note and the copy with the key "gone" are left.
    EXPECT_EQ(store.all().size(), 2);
}

TEST_F(CallNoteStoreTest, PruneRemovesTheFilesItRead) {
    const QDateTime now = utc(31, 12);
    // A week before 31 March 12:00 is 24 March 12:00. A note updated exactly then stays; one
    // second earlier is too old.
    const QDateTime cutoff = now.addDays(-7);
    ASSERT_TRUE(store.save(note("at-cutoff", cutoff)).has_value());
    ASSERT_TRUE(store.save(note("old", cutoff.addSecs(-1))).has_value());
    ASSERT_TRUE(store.save(note("kept", cutoff.addSecs(-1))).has_value());
    // A stale copy of a live note, made in the file manager: only the copy goes.
    ASSERT_TRUE(store.save(note("live", now)).has_value());
    writeBytes(store.directory / "live copy.md", CallNoteCodec::encode(note("live", utc(1, 9), "stale")).toStdString());
    writeBytes(store.directory / "x.md", "no front matter");
    touch(store.directory / "x.md", utc(2, 9));

    // With this setting age does not matter. All six files remain: four saved notes, the stale
    // copy and x.md.
    EXPECT_TRUE(store.prune(CallNoteRetention::never, now, {}).isEmpty());
    EXPECT_EQ(store.all().size(), 6);
    // The last argument protects keys whatever their age; "kept" is as old as "old" and would
    // otherwise go with it.
    const QList<QString> removed = store.prune(CallNoteRetention::week, now, {u"kept"_s});
    // Removed keys come newest first. "live" is in the list because of its copy from 1 March,
    // while the current note under that key is untouched.
    EXPECT_EQ(removed, (QList<QString>{u"old"_s, u"x"_s, u"live"_s}));
    EXPECT_EQ(keys(store.all()), (QStringList{u"live"_s, u"at-cutoff"_s, u"kept"_s}));
    EXPECT_EQ(store.load(u"live"_s)->updatedAt, now);
    EXPECT_FALSE(fs::exists(store.directory / "live copy.md"));
    EXPECT_FALSE(fs::exists(store.directory / "x.md"));
}

TEST_F(CallNoteStoreTest, Rekey) {
    const QDateTime now = utc(9, 9);
    // The body of a note nobody has written in, passed to rekey so that it can tell such notes
    // from ones worth keeping.
    const QString untouched = u"# Sync\n\n## Notes\n- \n"_s;
    ASSERT_TRUE(store.save(note("old", utc(7, 9), "B")).has_value());
    const auto oldBytes = readBytes(store.fileURL(u"old"_s));

    // To itself: nothing written.
    EXPECT_EQ(*store.rekey(u"old"_s, u"old"_s, untouched, now), store.load(u"old"_s));
    EXPECT_EQ(readBytes(store.fileURL(u"old"_s)), oldBytes);
    // Nothing under the old key.
    EXPECT_EQ(*store.rekey(u"none"_s, u"old"_s, untouched, now), store.load(u"old"_s));

    // To a free key: moved.
    const auto moved = store.rekey(u"old"_s, u"event:1"_s, untouched, now);
    ASSERT_TRUE(moved.has_value() && moved->has_value());
    // The creation time moves along with the title and body; only the key and the update time are
    // new.
    EXPECT_EQ(**moved, CallNote(u"event:1"_s, u"Title"_s, utc(1, 9), now, u"B"_s));
    EXPECT_FALSE(fs::exists(store.fileURL(u"old"_s)));
    EXPECT_EQ(store.load(u"event:1"_s), **moved);

    // Onto an existing note: appended after a rule.
    ASSERT_TRUE(store.save(note("target", utc(7, 9), "A\n\n")).has_value());
    ASSERT_TRUE(store.save(note("second", utc(7, 9), "B")).has_value());
    const auto merged = store.rekey(u"second"_s, u"target"_s, untouched, now);
    ASSERT_TRUE(merged.has_value() && merged->has_value());
    // The existing body comes first. Its two trailing line breaks do not add to the separator, so
    // exactly one blank line stands on each side of the rule.
    EXPECT_EQ((*merged)->body, u"A\n\n---\n\nB"_s);
    EXPECT_EQ((*merged)->updatedAt, now);
    EXPECT_EQ(store.load(u"target"_s), **merged);
    EXPECT_FALSE(fs::exists(store.fileURL(u"second"_s)));

    // An untouched old note is just removed.
    ASSERT_TRUE(store.save(note("blank", utc(7, 9), "\n# Sync\n\n## Notes\n- \n\n")).has_value());
    const auto targetBytes = readBytes(store.fileURL(u"target"_s));
    const auto kept = store.rekey(u"blank"_s, u"target"_s, untouched, now);
    ASSERT_TRUE(kept.has_value() && kept->has_value());
    // Nothing is merged and the target is not rewritten, so its update time and bytes stay the
    // same.
    EXPECT_EQ(**kept, **merged);
    EXPECT_EQ(readBytes(store.fileURL(u"target"_s)), targetBytes);
    EXPECT_FALSE(fs::exists(store.fileURL(u"blank"_s)));
}

TEST_F(CallNoteStoreTest, ARekeyThatCannotWriteKeepsTheOldFile) {
    ASSERT_TRUE(store.save(note("old", utc(7, 9), "B")).has_value());
    // A folder where the new note's file belongs makes the write fail.
    fs::create_directory(store.fileURL(u"new"_s));
    const auto result = store.rekey(u"old"_s, u"new"_s, u""_s, utc(9, 9));
    EXPECT_FALSE(result.has_value());
    // The old file may go only once the new one is written; otherwise this failure would lose the
    // note.
    EXPECT_TRUE(store.load(u"old"_s).has_value());
}

// A file the store cannot read (here not UTF-8, as an editor set to another encoding
// leaves it) is still the user's: a write to its place moves it aside under a name of its
// own first. Anything else in the way that cannot be read fails the write and stays.
TEST_F(CallNoteStoreTest, NoWriteReplacesAFileTheStoreCannotRead) {
    // In UTF-8 the byte E9 must be followed by two continuation bytes. Here a space follows, so
    // the text cannot be decoded.
    const std::string latin1 = "---\nkey: \"k\"\n---\nCaf\xe9 agenda\n";
    const QDateTime now = utc(9, 12);
    // The name of a copy kept aside contains the time, so the clock is fixed at 9 March 12:00 to
    // make that name predictable.
    const auto clock = std::make_shared<ManualClock>(0.0, static_cast<double>(now.toSecsSinceEpoch()));
    const struct {
        const char* what;
        QString file;
        std::function<bool(const CallNoteStore&)> write;  // whether it reports success
    } cases[] = {
        {"load or create", CallNoteStore::fileName(u"k"_s),
         [&](const CallNoteStore& s) { return s.loadOrCreate(u"k"_s, u"New"_s, u"fresh"_s, now).has_value(); }},
        {"save", CallNoteStore::fileName(u"k"_s),
         [&](const CallNoteStore& s) { return s.save(CallNote(u"k"_s, u"New"_s, now, now, u"fresh"_s)).has_value(); }},
        {"rekey onto it", CallNoteStore::fileName(u"k"_s),
         [&](const CallNoteStore& s) {
             // The source note is saved within the case, because rekey would otherwise find
             // nothing to move and never write to the blocked place.
             EXPECT_TRUE(s.save(CallNote(u"old"_s, u"Old"_s, now, now, u"fresh"_s)).has_value());
             const auto moved = s.rekey(u"old"_s, u"k"_s, u""_s, now);
             return moved.has_value() && moved->has_value();
         }},
        {"prompter script", u"prompter.txt"_s,
         [](const CallNoteStore& s) { return s.savePrompterScript(u"fresh"_s).has_value(); }},
    };
    for (const auto& c : cases) {
        for (const bool folderInTheWay : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (folderInTheWay ? ", a folder in the way" : ", not UTF-8"));
            // Each combination starts with an empty folder, so a copy set aside by one cannot
            // satisfy the check of another.
            TempDir temp;
            CallNoteStore s = CallNoteStore::standard(temp.path());
            s.clock = clock;
            ASSERT_TRUE(s.ensureDirectory().has_value());
            const fs::path file = s.directory / c.file.toStdString();
            const fs::path aside = s.directory / (file.filename().string() + ".20250309T120000Z.corrupt");
            if (folderInTheWay) {
                fs::create_directory(file);
                // The file inside shows afterwards that the folder was left whole, neither emptied
                // nor moved.
                writeBytes(file / "inside", latin1);
            } else {
                writeBytes(file, latin1);
            }

            const bool wrote = c.write(s);
            if (folderInTheWay) {
                EXPECT_FALSE(wrote);
                EXPECT_EQ(readBytes(file / "inside"), latin1);
                EXPECT_FALSE(fs::exists(aside));
            } else {
                EXPECT_TRUE(wrote);
                EXPECT_EQ(readBytes(aside), latin1);
                // Moving the old file aside is only half of it: the new content must also have
                // reached the original place.
                EXPECT_NE(readBytes(file).find("fresh"), std::string::npos);
            }
        }
    }

    // A second broken file gets a copy of its own: no aside copy replaces another.
    store.clock = clock;
    const fs::path file = store.fileURL(u"k"_s);
    const std::string name = file.filename().string();
    // The clock stands still, so both copies would get the same name. The second round breaks the
    // file again after a good save, and its copy is told apart by "-2".
    for (const std::string& bytes : {latin1, "second \xff"s}) {
        ASSERT_TRUE(store.ensureDirectory().has_value());
        writeBytes(file, bytes);
        ASSERT_TRUE(store.save(note("k", now)).has_value());
    }
    EXPECT_EQ(readBytes(store.directory / (name + ".20250309T120000Z.corrupt")), latin1);
    EXPECT_EQ(readBytes(store.directory / (name + ".20250309T120000Z-2.corrupt")), "second \xff");
    EXPECT_EQ(store.load(u"k"_s), note("k", now));
}

TEST_F(CallNoteStoreTest, LeftoversOfInterruptedWritesAreRemoved) {
    ASSERT_TRUE(store.ensureDirectory().has_value());
    const std::string noteFile = CallNoteStore::fileName(u"k"_s).toStdString();
    // The names that count are a dot, a file name the store itself would use, twelve lower-case
    // hex digits and .tmp. Any deviation belongs to someone else and must stay.
    const struct {
        std::string name;
        bool ours;
    } cases[] = {
        {"." + noteFile + ".0123456789ab.tmp", true},
        {".prompter.txt.0123456789ab.tmp", true},
        {".gone-0123456789abcdef.md.ba9876543210.tmp", true},  // of a note no longer there
        {".todo.txt.0123456789ab.tmp", false},                 // no file of the store's
        {"." + noteFile + ".0123456789AB.tmp", false},         // not the writer's pattern
        {"." + noteFile + ".tmp", false},
    };
    // Called twice, since the first listing removes the store's own leftovers and the second half
    // needs them back.
    const auto plant = [&] {
        for (const auto& c : cases) {
            writeBytes(store.directory / c.name, std::string(4096, 'x'));
        }
    };
    fs::create_directory(store.directory / "Transcripts");
    // Has the same name as a real leftover but lies in a subfolder, which the clean-up must not
    // enter.
    writeBytes(store.directory / "Transcripts" / cases[0].name, "the transcripts' own");

    // Listing the folder (as the app's start-up prune does) clears them all.
    plant();
    EXPECT_TRUE(store.all().isEmpty());
    for (const auto& c : cases) {
        EXPECT_EQ(fs::exists(store.directory / c.name), !c.ours) << c.name;
    }
    EXPECT_TRUE(fs::exists(store.directory / "Transcripts" / cases[0].name));

    // A write clears its own file's.
    plant();
    ASSERT_TRUE(store.save(note("k", utc(9, 9))).has_value());
    // A save clears only the leftovers of the file it writes. The script's leftover stays until
    // the script itself is saved.
    EXPECT_FALSE(fs::exists(store.directory / cases[0].name));
    EXPECT_TRUE(fs::exists(store.directory / cases[1].name));
    ASSERT_TRUE(store.savePrompterScript(u"Read me"_s).has_value());
    EXPECT_FALSE(fs::exists(store.directory / cases[1].name));
}

}  // namespace
}  // namespace orbly
