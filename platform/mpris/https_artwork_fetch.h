#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

namespace orbly::platform {

// Fetches an artwork address: the body, or none on any failure.
using ArtworkFetch = std::function<void(const QUrl&, std::function<void(std::optional<QByteArray>)>)>;

// Over https only (redirects included, none to a less safe scheme), with a 10 s time-out;
// bodies over `byteLimit` are dropped. Status and type are not examined. Answers on the
// owner's thread while the owner lives.
ArtworkFetch httpsArtworkFetch(QObject* owner, qint64 byteLimit);

}  // namespace orbly::platform
