#pragma once

#include "corvana/updates/feed_update_framework.h"

#include <QList>
#include <QPointer>
#include <QSslCertificate>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace corvana {

// Fetches over https only: certificates verified, redirects never to a less safe
// scheme, 30 s without progress ends it, at most 1 MiB. The whole check's deadline is
// its caller's (`cancel`).
class HttpsFeedFetcher final : public FeedFetcher {
public:
    static constexpr qint64 kMaximumBytes = 1024 * 1024;
    static constexpr int kTimeoutMs = 30'000;

    // `extraCertificates`: authorities trusted beside the system's (tests' own);
    // `timeoutMs`: the time without progress that ends a fetch.
    explicit HttpsFeedFetcher(QList<QSslCertificate> extraCertificates = {}, int timeoutMs = kTimeoutMs);
    ~HttpsFeedFetcher() override;

    void fetch(const QUrl& url, std::function<void(Result)> done) override;
    void cancel() override;

private:
    std::unique_ptr<QNetworkAccessManager> network_;
    QList<QPointer<QNetworkReply>> running_;
    QList<QSslCertificate> extraCertificates_;
    int timeoutMs_;
};

}  // namespace corvana
