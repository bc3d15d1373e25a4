#pragma once

#include <QByteArray>

namespace corvana::FeedSignature {

// Whether `signatureText` (base64 of a 64-byte detached Ed25519 signature, white space
// around it allowed) signs exactly `feed` for the 32-byte `publicKey`.
bool verify(const QByteArray& feed, const QByteArray& signatureText, const QByteArray& publicKey);

}  // namespace corvana::FeedSignature
