/*
 * Runs the probes for X11 extensions, PulseAudio sound input and the PocketSphinx speech model
 * against private servers and temporary folders, so that most results depend on what a test has
 * set up. The exception is the last test, which needs the model installed on the machine.
 * PulseRuntime changes the environment of the whole process, so tests using it must not overlap
 * within one process.
 */
#include "platform/permissions/pocket_sphinx_model_probe.h"
#include "platform/permissions/pulse_microphone_probe.h"
#include "platform/permissions/x11_extension_probes.h"
#include "tests/platform/input/private_x_server.h"
#include "tests/support/private_pulse_server.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace orbly::platform {
namespace {

using orbly::testing::PrivatePulseServer;
using orbly::testing::PrivateXServer;

TEST(X11ExtensionProbes, FindXTestAndRecordWhereTheDisplayOffersThem) {
    const PrivateXServer* full = PrivateXServer::shared();
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(x11DisplayOffers(full->display(), X11Extension::xTest));
    EXPECT_TRUE(X11InputMonitoringProbe(full->display()).offersRecord());

    // An X server leaves out an extension named after "-extension". This one answers but offers
    // neither, which tells a missing extension apart from the unreachable display below.
    const auto bare = PrivateXServer::start({"-extension", "XTEST", "-extension", "RECORD"});
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(x11DisplayOffers(bare->display(), X11Extension::xTest));
    EXPECT_FALSE(X11InputMonitoringProbe(bare->display()).offersRecord());

    // A display nobody serves offers nothing.
    EXPECT_FALSE(x11DisplayOffers(":65533", X11Extension::xTest));
    EXPECT_FALSE(X11InputMonitoringProbe(":65533").offersRecord());
}

// Points libpulse's lookup at one runtime folder for the test's length.
class PulseRuntime {
public:
    // The old value is read before the variable is overwritten, so that the destructor can put it
    // back.
    explicit PulseRuntime(const QString& path) : saved_(qgetenv("PULSE_RUNTIME_PATH")) {
        qputenv("PULSE_RUNTIME_PATH", path.toLocal8Bit());
    }
    ~PulseRuntime() {
        // qgetenv gives a null array for an unset variable and an empty, non-null one for a
        // variable set to nothing, so both states are restored as they were.
        if (saved_.isNull()) {
            qunsetenv("PULSE_RUNTIME_PATH");
        } else {
            qputenv("PULSE_RUNTIME_PATH", saved_);
        }
    }

private:
    QByteArray saved_;
};

// PulseAudio gives every sink a monitor source that records what the sink plays. A machine with
// only such a source has nothing to listen with, hence noSource for the lone sink.
TEST(PulseMicrophoneProbe, CountsSourcesButNotTheMonitorsOfSinks) {
    struct Case {
        const char* name;
        QStringList modules;
        SoundInput expected;
    };
    const Case cases[] = {
        {"a null source", {"module-null-source"}, SoundInput::available},
        {"a null sink's monitor alone", {"module-null-sink"}, SoundInput::noSource},
        {"a sink and a source", {"module-null-sink", "module-null-source"}, SoundInput::available},
    };
    // Generous: the daemon shares the machine with the rest of the suite.
    PulseMicrophoneProbe probe(std::chrono::seconds(20));
    // One probe serves all cases while the server changes, so soundInput has to look up the server
    // anew on each call.
    for (const Case& c : cases) {
        QString failure;
        const auto server = PrivatePulseServer::start(c.modules, &failure);
        ASSERT_NE(server, nullptr) << c.name << ": " << failure.toStdString();
        // Declared after the server, so the environment is restored before that server goes away.
        PulseRuntime runtime(server->runtimePath());
        EXPECT_EQ(probe.soundInput(), c.expected) << c.name;
    }
}

// libpulse can start a daemon itself when it finds none. A daemon would leave files in the runtime
// folder, so the folder must still be empty afterwards.
TEST(PulseMicrophoneProbe, NoServerRunningReadsAsNone) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    PulseRuntime runtime(empty.path());
    EXPECT_EQ(PulseMicrophoneProbe(std::chrono::seconds(20)).soundInput(), SoundInput::noServer);
    // No server was started for the probe.
    EXPECT_TRUE(QDir(empty.path()).isEmpty());
}

// The file is left empty, which is enough for the probe to accept it. A failed ASSERT here returns
// from this helper only, and the calling test goes on.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(PocketSphinxModelProbe, NeedsTheAcousticModelTheLanguageModelAndTheDictionary) {
    const QStringList parts = {"pocketsphinx/model/en-us/en-us/mdef", "pocketsphinx/model/en-us/en-us.lm.bin",
                               "pocketsphinx/model/en-us/cmudict-en-us.dict"};
    // Each folder lacks the part of its index; the last has them all.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QStringList folders;
    // Runs one past the last index: 0, 1 and 2 each leave out that part, while 3 matches no index
    // and so leaves out nothing.
    for (int missing = 0; missing <= parts.size(); ++missing) {
        const QString folder = root.filePath(QString::number(missing));
        for (int i = 0; i < parts.size(); ++i) {
            if (i != missing) {
                touch(QDir(folder).filePath(parts[i]));
            }
        }
        folders << folder;
        const bool complete = missing == parts.size();
        EXPECT_EQ(PocketSphinxModelProbe({folder}).modelInstalled(), complete) << missing;
    }
    // The first complete folder wins; empty entries never stand for the working folder.
    EXPECT_EQ(pocketSphinxEnglishModel({"", folders[0], folders[3], folders[3] + "-other"}),
              QDir(folders[3]).filePath("pocketsphinx/model/en-us"));
    // With no folders to search there is no model, and no fallback to the system's own folders.
    EXPECT_EQ(pocketSphinxEnglishModel({}), std::nullopt);
}

TEST(PocketSphinxModelProbe, FindsDebiansModelInTheSystemDataFolders) {
    // scripts/install-deps installs pocketsphinx-en-us into /usr/share.
    EXPECT_EQ(pocketSphinxEnglishModel({"/usr/local/share", "/usr/share"}),
              QStringLiteral("/usr/share/pocketsphinx/model/en-us"));
    // Given no folders, the probe chooses them itself and has to reach the same installed model.
    EXPECT_TRUE(PocketSphinxModelProbe().modelInstalled());
}

}  // namespace
}  // namespace orbly::platform
