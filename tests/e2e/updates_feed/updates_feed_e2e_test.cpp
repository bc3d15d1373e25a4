/*
 * Drives the updater, its feed checker and its https fetcher against a local Python server whose
 * certificate is made for the run. Each test starts a LoopbackServer and points a RealUpdater or a
 * bare fetcher at one of its addresses; feeds and signatures are published before the check that
 * reads them. A scheduled check or a deadline comes when the test calls the `fire` held in a
 * TimerLog, not when a clock runs out. Outcomes are read from the updater's state, the recorded
 * windows and the server's request log.
 */
#include "corvana/updates/corvana_updater.h"
#include "corvana/updates/feed_update_framework.h"
#include "corvana/updates/https_feed_fetcher.h"
#include "tests/app/corvana_updates/fakes.h"
#include "tests/app/corvana_updates/test_keys.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using orbly::testing::TempDir;

// Counts the updater's warnings while it lives.
class UpdaterWarnings {
public:
    // The message handler is one per process and a plain function, so the count is static. Each
    // instance starts it again from 0 and puts the former handler back at its end; two alive at
    // once would share and reset one count.
    UpdaterWarnings() {
        count_ = 0;
        previous_ = qInstallMessageHandler(&UpdaterWarnings::handle);
    }
    ~UpdaterWarnings() { qInstallMessageHandler(previous_); }
    int count() const { return count_; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        // Only warnings of the updater's own category count. qstrcmp accepts a null category.
        // Every message is printed all the same, since this handler has replaced the one that
        // would have done so.
        if (type == QtWarningMsg && qstrcmp(context.category, "app.corvana.updates.updater") == 0) {
            ++count_;
        }
        fprintf(stderr, "%s\n", qPrintable(message));
    }
    static inline int count_ = 0;
    QtMessageHandler previous_ = nullptr;
};

// `display` is the version people read and `version` the build number, such as "2.1" and "210".
// Both go in without XML escaping, so they must hold no markup characters. A signature covers
// these exact bytes: sign the same array that is published.
QByteArray feedFor(const QByteArray& display, const QByteArray& version) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:corvana=\"https://corvana.app/xml-namespaces/updates\">\n<channel>\n"
           "<title>Orbly</title>\n<item>\n<title>Orbly " + display + "</title>\n"
           "<corvana:version>" + version + "</corvana:version>\n"
           "<corvana:shortVersionString>" + display + "</corvana:shortVersionString>\n"
           "<pubDate>Thu, 17 Dec 2026 10:00:00 +0000</pubDate>\n"
           "<link>https://corvana.app/orbly/releases/" + display + "</link>\n"
           "<description>Sharper notch.</description>\n</item>\n</channel>\n</rss>\n";
}

// Makes a certificate, starts the server with it and learns the port from the server's first line
// of output. A failure in the constructor is recorded but cannot stop the test, so `port` stays 0
// and tests assert on it before going on.
class LoopbackServer {
public:
    LoopbackServer() {
        // Creates `www` on the way. The key, the certificate and the log lie beside that folder,
        // not within what is served.
        QDir().mkpath(path("www/orbly"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", path("key.pem"), "-out", path("cert.pem")});
        if (!openssl.waitForFinished(60'000) || openssl.exitCode() != 0) {
            ADD_FAILURE() << "openssl: " << openssl.readAllStandardError().toStdString();
            return;
        }
        // Kept for the fetchers, which have no other reason to trust a certificate that signs
        // itself.
        certificates = QSslCertificate::fromPath(path("cert.pem"));
        // Errors go straight to the test's own stderr, leaving stdout for the line with the port.
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("python3"),
                     {QStringLiteral(UPDATES_FEED_SERVER), path("www"), path("cert.pem"), path("key.pem"), path("requests.log")});
        if (!server.waitForStarted(20'000)) {
            ADD_FAILURE() << "the server did not start";
            return;
        }
        // Waits for a whole line, not just some bytes, for up to 60 rounds of one second. If the
        // server has died each round returns at once, so the loop ends quickly.
        for (int i = 0; i < 60 && !server.canReadLine(); ++i) {
            server.waitForReadyRead(1000);
        }
        // "43127\n" gives 43127; an empty or unreadable line gives 0, which the check below
        // reports.
        port = server.readLine().trimmed().toInt();
        EXPECT_GT(port, 0) << "the server named no port";
    }
    // The process is ended and waited for here, before the members go; `server` is then destroyed
    // before `dir`, which was declared first.
    ~LoopbackServer() {
        server.kill();
        server.waitForFinished(10'000);
    }

    QString path(const QString& name) const { return QString::fromStdString((dir.path() / name.toStdString()).string()); }
    QUrl url(const char* scheme = "https", const char* folder = "orbly") const {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2/%3/appcast.xml")
                        .arg(QLatin1String(scheme))
                        .arg(port)
                        .arg(QLatin1String(folder)));
    }
    // The signature goes beside the feed under the same name with ".sig" added. Both files are
    // truncated first, so a later case fully replaces an earlier one.
    void publish(const QByteArray& feed, const QByteArray& signature) {
        write(path("www/orbly/appcast.xml"), feed);
        write(path("www/orbly/appcast.xml.sig"), signature);
    }
    // The log is read afresh at each call. A log that cannot be opened counts as no requests.
    // Besides request paths it holds the server's notes on slow answers, such as "drip ended".
    QStringList requests() const {
        QFile log(path("requests.log"));
        if (!log.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QList<QSslCertificate> certificates;
    int port = 0;

private:
    // The assertion leaves only this function, so a test goes on after a failed write, already
    // marked as failed.
    static void write(const QString& file, const QByteArray& bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    TempDir dir;
    QProcess server;
};

// The real updater and checker over https; the schedule's timer and the windows are the test's.
struct RealUpdater {
    corvana::CorvanaUpdater updater;
    TimerLog timer;
    TimerLog deadline;
    WindowLog windows;

    // The maker keeps `this` and `server` by reference, so the server must outlive this object,
    // and this object must stay where it was built. The key is copied.
    RealUpdater(const LoopbackServer& server, const QByteArray& publicKey) {
        updater.setFrameworkMaker([this, &server, publicKey](const corvana::FeedURLDelegate& feed,
                                                             corvana::GentleReminderDelegate& ui) {
            corvana::FeedUpdateFramework::Options options;
            // The installed version is 2.0, build 200, so a feed offering 2.1, build 210, is
            // newer.
            options.appName = QStringLiteral("Orbly");
            options.shortVersion = QStringLiteral("2.0");
            options.buildVersion = QStringLiteral("200");
            options.publicKey = publicKey;
            auto storage = std::make_unique<MemoryStorage>();
            storage->automatic = true;
            options.storage = std::move(storage);
            options.fetcher = std::make_unique<corvana::HttpsFeedFetcher>(server.certificates);
            options.windows = std::make_unique<RecordingWindows>(&windows);
            options.timer = std::make_unique<ManualTimer>(&timer);
            options.deadline = std::make_unique<ManualTimer>(&deadline);
            return std::make_unique<corvana::FeedUpdateFramework>(feed, ui, std::move(options));
        });
    }

    // The updater reads the key as base64 text from its settings map, while the framework's
    // options hold the raw bytes; both must be the same key.
    void start(const QUrl& feed, const QByteArray& publicKey) {
        updater.start(feed, {{QStringLiteral("CorvanaUpdatePublicKey"), QString::fromLatin1(publicKey.toBase64())}});
    }

    // Runs the scheduled check and waits for it to end.
    void runScheduledCheck() {
        // Fires the schedule's callback by hand, so it needs start() to have armed the timer. The
        // end of the check is seen by the last check date appearing; once set it stays, so this
        // waits properly only for an updater's first check.
        ASSERT_TRUE(timer.fire) << "no check scheduled";
        // Called through a copy, because the check may arm the timer again and replace the
        // function while it is still running.
        const auto fire = timer.fire;
        fire();
        ASSERT_TRUE(QTest::qWaitFor([&] { return updater.lastUpdateCheckDate().has_value(); }, 30'000)) << "updater.lastUpdateCheckDate().has_value()";
    }
};

// The good path: a scheduled find becomes a pending version and a menu title, while no window
// opens and no warning is logged.
TEST(UpdatesFeedE2E, AScheduledCheckFindsTheSignedNewerVersion) {
    LoopbackServer server;
    ASSERT_GT(server.port, 0);
    TestKeys keys;
    const QByteArray feed = feedFor("2.1", "210");
    server.publish(feed, keys.signatureText(feed));
    UpdaterWarnings warnings;
    RealUpdater real(server, keys.publicKey);
    real.start(server.url(), keys.publicKey);
    ASSERT_TRUE(real.updater.isRunning()) << real.updater.disabledReason().value_or(QString()).toStdString();
    real.runScheduledCheck();
    EXPECT_EQ(real.updater.pendingUpdateVersion(), QStringLiteral("2.1"));
    EXPECT_EQ(real.updater.updateMenuTitle(), QStringLiteral("Update Available (2.1)…"));
    EXPECT_TRUE(real.windows.shown.empty());
    EXPECT_EQ(warnings.count(), 0);
    // Only the feed and its signature: nothing else is fetched.
    EXPECT_EQ(server.requests(), (QStringList{"/orbly/appcast.xml", "/orbly/appcast.xml.sig"}));
}

// Each case has a well-formed feed with a newer version, so the signature is the only ground for
// refusal. The check still ends and sets its date; it leaves one warning and shows nothing to the
// user.
TEST(UpdatesFeedE2E, AFeedNotSignedByTheKeyAnnouncesNothing) {
    LoopbackServer server;
    ASSERT_GT(server.port, 0);
    TestKeys keys;
    TestKeys stranger;
    const QByteArray feed = feedFor("2.1", "210");
    QByteArray changed = feed;
    // "Sharper" becomes "sharper": one byte differs and the XML stays valid.
    changed[changed.indexOf("Sharper")] = 's';
    const std::vector<std::tuple<const char*, QByteArray, QByteArray>> cases = {
        {"one changed byte", changed, keys.signatureText(feed)},
        {"another key's signature", feed, stranger.signatureText(feed)},
    };
    for (const auto& [name, served, signature] : cases) {
        server.publish(served, signature);
        // Made anew for each case, as is the updater below: the warning count starts at 0 and no
        // earlier check date ends the wait early.
        UpdaterWarnings warnings;
        RealUpdater real(server, keys.publicKey);
        real.start(server.url(), keys.publicKey);
        real.runScheduledCheck();
        EXPECT_EQ(real.updater.pendingUpdateVersion(), std::nullopt) << name;
        EXPECT_EQ(warnings.count(), 1) << name;
        EXPECT_TRUE(real.windows.shown.empty()) << name;
    }
}

TEST(UpdatesFeedE2E, TheFetcherTakesHttpsOnlyAndAtMostOneMebibyte) {
    LoopbackServer server;
    ASSERT_GT(server.port, 0);
    // The feed is one byte over the limit, the smallest body that must be refused; the 100 bytes
    // in the signature's place serve as a small file that must pass.
    server.publish(QByteArray(corvana::HttpsFeedFetcher::kMaximumBytes + 1, 'x'), QByteArray(100, 'y'));
    corvana::HttpsFeedFetcher fetcher(server.certificates);
    // Turns the callback into a return value by running the event loop until the result arrives.
    const auto fetch = [&](const QUrl& url) {
        std::optional<corvana::FeedFetcher::Result> result;
        fetcher.fetch(url, [&](corvana::FeedFetcher::Result r) { result = std::move(r); });
        // A gtest assertion returns without a value, which this lambda may not do, so it sits in
        // an inner one that returns nothing.
        [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 30'000)) << "result.has_value()"; }();
        // After a timeout this gives an ordinary error, so callers can inspect the result without
        // first asking whether there is one.
        return result.value_or(std::unexpected(QStringLiteral("no answer")));
    };
    const auto big = fetch(server.url());
    ASSERT_FALSE(big.has_value());
    EXPECT_EQ(big.error(), QStringLiteral("The server sent more than 1 MiB."));
    QUrl small = server.url();
    small.setPath(small.path() + QStringLiteral(".sig"));
    EXPECT_EQ(fetch(small), QByteArray(100, 'y'));
    // A certificate the fetcher does not trust is refused.
    corvana::HttpsFeedFetcher untrusting;
    std::optional<corvana::FeedFetcher::Result> refused;
    untrusting.fetch(small, [&](corvana::FeedFetcher::Result r) { refused = std::move(r); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.has_value(); }, 30'000)) << "refused.has_value()";
    EXPECT_FALSE(refused->has_value());
    // Counted just before the http attempt, so an unchanged log shows that the refusal came before
    // anything was requested.
    const QStringList before = server.requests();
    const auto plain = fetch(server.url("http"));
    ASSERT_FALSE(plain.has_value());
    EXPECT_TRUE(plain.error().startsWith(QStringLiteral("Only https is fetched: ")));
    EXPECT_EQ(server.requests(), before);
}

// A server that sends a byte every half second never lets a fetch time out for want of
// progress: the check's own deadline ends it (the test's timer stands in for its 60 s), the
// connection is dropped, and checks can begin again.
TEST(UpdatesFeedE2E, ACheckEndsAtItsDeadlineWhileTheServerTrickles) {
    LoopbackServer server;
    ASSERT_GT(server.port, 0);
    TestKeys keys;
    RealUpdater real(server, keys.publicKey);
    real.start(server.url("https", "drip"), keys.publicKey);
    ASSERT_TRUE(real.updater.isRunning());
    // One updater runs both passes, so the second also proves that an expired check leaves it able
    // to start another.
    for (const bool userStarted : {false, true}) {
        // Log lines before this index belong to the earlier pass; mid(before) leaves them out, or
        // its "drip ended" would satisfy the wait at once.
        const qsizetype before = server.requests().size();
        if (userStarted) {
            real.updater.checkForUpdates();
        } else {
            ASSERT_TRUE(real.timer.fire) << "no check scheduled";
            const auto fire = real.timer.fire;
            fire();
        }
        // Bytes are arriving, so the fetch's own timeout never comes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().mid(before).filter(QStringLiteral("drip 3")).size() == 1; }, 30'000)) << "server.requests().mid(before).filter(QStringLiteral(\"drip 3\")).size() == 1";
        EXPECT_FALSE(real.updater.canCheckForUpdates()) << "the check runs";
        // The fake timer only records the time it was armed with, so the deadline's real length is
        // checked here without waiting for it.
        ASSERT_EQ(real.deadline.armed,
                  std::chrono::duration_cast<std::chrono::milliseconds>(corvana::FeedUpdateFramework::kCheckDeadline));
        const auto expire = real.deadline.fire;
        expire();
        EXPECT_TRUE(real.updater.canCheckForUpdates());
        EXPECT_TRUE(real.updater.lastUpdateCheckDate().has_value());
        // The server sees the connection go.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().mid(before).contains(QStringLiteral("drip ended")); }, 30'000)) << "server.requests().mid(before).contains(QStringLiteral(\"drip ended\"))";
    }
    // Both passes expired but one window was shown: a scheduled check fails quietly, and only the
    // check the user began reports it.
    EXPECT_EQ(real.windows.shown,
              std::vector<QString>{QStringLiteral("Couldn't check for updates. The update server did not answer in time.")});
}

// A server that never answers: the fetch's own timeout (short here) says so in plain words.
TEST(UpdatesFeedE2E, AServerThatNeverAnswersDidNotAnswerInTime) {
    LoopbackServer server;
    ASSERT_GT(server.port, 0);
    // The second argument shortens the fetch's own timeout to 1000 ms; the 60 s wait below is only
    // a ceiling.
    corvana::HttpsFeedFetcher fetcher(server.certificates, 1'000);
    std::optional<corvana::FeedFetcher::Result> result;
    fetcher.fetch(server.url("https", "silent"), [&](corvana::FeedFetcher::Result r) { result = std::move(r); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60'000)) << "result.has_value()";
    ASSERT_FALSE(result->has_value());
    EXPECT_EQ(result->error(), QStringLiteral("The update server did not answer in time."));
}

TEST(UpdatesFeedE2E, AnHttpFeedIsRefusedWithoutARequest) {
    LoopbackServer server;
    ASSERT_GT(server.port, 0);
    TestKeys keys;
    const QByteArray feed = feedFor("2.1", "210");
    // The feed is valid and properly signed, so nothing but the scheme can be the reason for
    // refusal.
    server.publish(feed, keys.signatureText(feed));
    RealUpdater real(server, keys.publicKey);
    real.start(server.url("http"), keys.publicKey);
    EXPECT_FALSE(real.updater.isRunning());
    EXPECT_EQ(real.updater.disabledReason(), QStringLiteral("Feed URL must be https: ") + server.url("http").toString());
    // Without a checker nothing can ask the server.
    real.updater.checkForUpdates();
    EXPECT_EQ(real.updater.framework(), nullptr);
    EXPECT_TRUE(server.requests().isEmpty());
    // An empty `fire` means no check was ever scheduled.
    EXPECT_FALSE(real.timer.fire);
}

}  // namespace
