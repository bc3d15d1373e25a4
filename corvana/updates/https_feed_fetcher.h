#pragma once

#include "corvana/updates/feed_update_framework.h"

#include <QList>
#include <QSslCertificate>

#include <memory>

class QNetworkAccessManager;

namespace corvana {

// Fetches over https only: certificates verified, redirects never to a less safe
// scheme, 30 s without progress ends it, at most 1 MiB.
class HttpsFeedFetcher final : public FeedFetcher {
public:
    static constexpr qint64 kMaximumBytes = 1024 * 1024;
    static constexpr int kTimeoutMs = 30'000;

    // `extraCertificates`: authorities trusted beside the system's (tests' own).
    explicit HttpsFeedFetcher(QList<QSslCertificate> extraCertificates = {});
    ~HttpsFeedFetcher() override;

    void fetch(const QUrl& url, std::function<void(Result)> done) override;

private:
    std::unique_ptr<QNetworkAccessManager> network_;
    QList<QSslCertificate> extraCertificates_;
};

}  // namespace corvana
