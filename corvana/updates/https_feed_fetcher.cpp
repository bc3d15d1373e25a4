/*
 * Fetches small https resources, each through its own network reply. fetch() hangs its handlers on
 * a child object of the reply, and the finished handler turns the outcome into one call of `done`.
 * cancel() deletes that child before aborting, so an abort from there stays silent, while an abort
 * from a handler still reports through `done`. running_ lists the replies that cancel() has to
 * end.
 */
#include "corvana/updates/https_feed_fetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <utility>

namespace corvana {

namespace {
constexpr char kWatchName[] = "corvanaFeedFetch";
}  // namespace

HttpsFeedFetcher::HttpsFeedFetcher(QList<QSslCertificate> extraCertificates, int timeoutMs)
    : network_(std::make_unique<QNetworkAccessManager>()),
      extraCertificates_(std::move(extraCertificates)),
      timeoutMs_(timeoutMs) {}

// The handlers capture this object, so they must be detached before its members go.
HttpsFeedFetcher::~HttpsFeedFetcher() {
    cancel();
}

void HttpsFeedFetcher::cancel() {
    // The list is emptied before any reply is aborted, so the loop walks a copy that nothing else
    // changes.
    const QList<QPointer<QNetworkReply>> running = std::exchange(running_, {});
    for (const QPointer<QNetworkReply>& reply : running) {
        if (reply) {
            // Its answer is no longer wanted: nothing of ours runs (the reply's own wiring
            // to the network thread must stay, or the abort never reaches the connection).
            delete reply->findChild<QObject*>(QLatin1String(kWatchName), Qt::FindDirectChildrenOnly);
            reply->abort();
            reply->deleteLater();
        }
    }
}

void HttpsFeedFetcher::fetch(const QUrl& url, std::function<void(Result)> done) {
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        done(std::unexpected(QStringLiteral("Only https is fetched: ") + url.toString()));
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(timeoutMs_);
    // Skips the cache, so a check sees what the server offers now.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCertificates_.isEmpty()) {
        // Added to the default authorities, not put in their place.
        ssl.addCaCertificates(extraCertificates_);
    }
    request.setSslConfiguration(ssl);

    QNetworkReply* reply = network_->get(request);
    running_.removeAll(nullptr);
    running_.append(reply);
    // What this fetcher listens with: deleting it stops every handler below.
    auto* watch = new QObject(reply);
    watch->setObjectName(QLatin1String(kWatchName));
    // An abort ends in the same error as a timeout. These flags, set before the abort, let the
    // finished handler tell the causes apart.
    auto tooLarge = std::make_shared<bool>(false);
    auto unsafeRedirect = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, watch, [reply, tooLarge](qint64 received, qint64 total) {
        // `total` is the announced size, or -1 if unknown, so a body declared too large is stopped
        // without waiting for its bytes.
        if (received > kMaximumBytes || total > kMaximumBytes) {
            *tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::redirected, watch, [reply, unsafeRedirect](const QUrl& to) {
        // Only https onwards, whatever the policy would allow.
        if (to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
            *unsafeRedirect = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, watch, [this, reply, tooLarge, unsafeRedirect, done = std::move(done)] {
        // Taken off the list before `done` runs: if `done` leads to cancel(), this reply's
        // handlers, one of which is still running, are not deleted under it.
        running_.removeAll(reply);
        // Deletion waits for the event loop because this is running inside the reply's own signal.
        reply->deleteLater();
        // The flags are tested before the reply's error; otherwise both cases would be reported as
        // a timeout.
        if (*tooLarge) {
            done(std::unexpected(QStringLiteral("The server sent more than 1 MiB.")));
            return;
        }
        if (*unsafeRedirect) {
            done(std::unexpected(QStringLiteral("The server sent the request on to an address that is not https.")));
            return;
        }
        // The transfer timeout aborts the reply as if it had been cancelled.
        if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError) {
            done(std::unexpected(QStringLiteral("The update server did not answer in time.")));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            done(std::unexpected(reply->errorString()));
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Other success codes are refused too: a 204 or 206 does not carry the whole resource.
        if (status != 200) {
            done(std::unexpected(QStringLiteral("The server answered %1.").arg(status)));
            return;
        }
        const QByteArray body = reply->readAll();
        // Measures the bytes in hand, whatever the progress signals reported; exactly 1,048,576
        // bytes still pass.
        if (body.size() > kMaximumBytes) {
            done(std::unexpected(QStringLiteral("The server sent more than 1 MiB.")));
            return;
        }
        done(body);
    });
}

}  // namespace corvana
