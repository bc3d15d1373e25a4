/*
 * Builds a function that downloads one https address into memory. A refused address, or a call
 * after the owner is gone, is answered with none before the call returns; otherwise the request
 * goes out and the finished handler gives the one answer. Copies of the function share one network
 * manager, which the owner parents.
 */
#include "platform/mpris/https_artwork_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <memory>

namespace orbly::platform {

ArtworkFetch httpsArtworkFetch(QObject* owner, qint64 byteLimit) {
    QPointer<QObject> context(owner);
    // The QPointer turns null when the owner deletes the manager.
    auto manager = std::make_shared<QPointer<QNetworkAccessManager>>();
    return [context, manager, byteLimit](const QUrl& url, std::function<void(std::optional<QByteArray>)> done) {
        if (!context || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
            done(std::nullopt);
            return;
        }
        // Made on first use: an owner that never fetches keeps no network machinery.
        if (!*manager) {
            *manager = new QNetworkAccessManager(context);
        }
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setTransferTimeout(10'000);
        QNetworkReply* reply = (*manager)->get(request);
        // `total` is -1 while the length is unknown, so the received bytes are tested too.
        // Aborting ends in finished with an error, which answers none.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, byteLimit](qint64 received, qint64 total) {
                             if (received > byteLimit || total > byteLimit) {
                                 reply->abort();
                             }
                         });
        QObject::connect(reply, &QNetworkReply::finished, context, [reply, byteLimit, done = std::move(done)] {
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError) {
                done(std::nullopt);
                return;
            }
            const QByteArray body = reply->readAll();
            done(body.size() > byteLimit ? std::nullopt : std::optional<QByteArray>(body));
        });
    };
}

}  // namespace orbly::platform
