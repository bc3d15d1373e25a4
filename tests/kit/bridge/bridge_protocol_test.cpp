/*
 * Pins the values and strings that BridgeProtocol hands out: its constants, the feature list, the
 * socket path and the code requirement text. The socket path is also compared with the one the
 * foundation code computes from a made-up environment, so the two cannot drift apart unnoticed.
 */
#include "kit/bridge/bridge_protocol.h"
#include "kit/foundation/app_paths.h"

#include <gtest/gtest.h>


#include <map>
#include <string>
#include <thread>
#include <vector>

namespace orbly {
namespace {

TEST(BridgeProtocol, Constants) {
    EXPECT_EQ(BridgeProtocol::version, 1);
    EXPECT_EQ(BridgeProtocol::maxFrameBytes, 2048);
    EXPECT_STREQ(BridgeProtocol::socketFileName, "bridge.sock");
    EXPECT_FALSE(BridgeProtocol::peerBundleID().isEmpty());
    EXPECT_EQ(BridgeProtocol::features(), (QStringList{QStringLiteral("code"), QStringLiteral("link")}));
}

TEST(BridgeProtocol, FeaturesAreBuiltOnceAcrossThreads) {
    // Sized before the threads start: each thread writes its own slot, so no lock is needed and
    // the vector never reallocates under them.
    std::vector<const QStringList*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &BridgeProtocol::features(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Addresses are compared, not contents, since a second list with equal strings would otherwise
    // pass. The joins above make the slots ready to read.
    for (const auto* list : seen) {
        EXPECT_EQ(list, &BridgeProtocol::features());
    }
}

TEST(BridgeProtocol, SocketUrlIsTheFoundationsBridgeSocket) {
    EXPECT_EQ(BridgeProtocol::socketURL(QStringLiteral("/home/u/.local/share")),
              QStringLiteral("/home/u/.local/share/Orbly/bridge.sock"));
    // A trailing slash on the folder must not lead to a double slash in the result.
    EXPECT_EQ(BridgeProtocol::socketURL(QStringLiteral("/run/user/1000/")), QStringLiteral("/run/user/1000/Orbly/bridge.sock"));

    // Handing it the folder that holds the sockets folder names the same file as the
    // foundation, whichever folder that is.
    for (const bool runtime : {true, false}) {
        // Every lookup is answered here, so the result does not depend on the machine or user
        // running the test.
        PathEnvironment env;
        env.uid = 1000;
        env.variable = [runtime](const char* name) -> std::optional<std::string> {
            const std::map<std::string, std::string> variables{
                {"HOME", "/home/u"}, {"XDG_DATA_HOME", "/home/u/data"}, {"XDG_RUNTIME_DIR", "/run/user/1000"}};
            // The second round hides this variable, which makes the foundation choose its folder
            // without it.
            if (!runtime && std::string(name) == "XDG_RUNTIME_DIR") {
                return std::nullopt;
            }
            const auto it = variables.find(name);
            return it == variables.end() ? std::nullopt : std::optional(it->second);
        };
        env.passwordHome = [](uid_t) { return std::optional<std::string>("/home/u"); };
        env.isOwnedFolder = [](const std::filesystem::path&, uid_t) { return false; };
        const auto folder = socketsFolder(env);
        const auto socket = bridgeSocketPath(env);
        ASSERT_TRUE(folder && socket);
        // socketURL appends the Orbly folder itself, as the two paths above show, so it gets the
        // parent of the sockets folder. Passing the folder itself would name Orbly twice.
        EXPECT_EQ(BridgeProtocol::socketURL(QString::fromStdString(folder->parent_path().string())),
                  QString::fromStdString(socket->string()));
    }
}

TEST(BridgeProtocol, CodeRequirement) {
    const QString bundle = QStringLiteral("app.corvana.parcelle");
    EXPECT_EQ(BridgeProtocol::codeRequirement(bundle, QStringLiteral("TEAM123456")),
              QStringLiteral("anchor apple generic and certificate leaf[subject.OU] = \"TEAM123456\" and identifier "
                             "\"app.corvana.parcelle\""));
    // An empty team counts as no team, just like nullopt: the anchor and certificate clauses drop
    // out and the identifier clause remains.
    EXPECT_EQ(BridgeProtocol::codeRequirement(bundle, QString()), QStringLiteral("identifier \"app.corvana.parcelle\""));
    EXPECT_EQ(BridgeProtocol::codeRequirement(bundle, std::nullopt), QStringLiteral("identifier \"app.corvana.parcelle\""));
}

}  // namespace
}  // namespace orbly
