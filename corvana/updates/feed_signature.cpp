/*
 * Checks a feed's detached signature with libsodium. Input of the wrong shape returns false before
 * the signature check runs, so a caller cannot tell a malformed key or signature from one that
 * does not match.
 */
#include "corvana/updates/feed_signature.h"

#include <sodium.h>

namespace corvana::FeedSignature {

bool verify(const QByteArray& feed, const QByteArray& signatureText, const QByteArray& publicKey) {
    // sodium_init() returns 1 when the library is already set up, so calling it on each verify is
    // fine.
    if (sodium_init() < 0 || publicKey.size() != crypto_sign_PUBLICKEYBYTES) {
        return false;
    }
    const auto signature = QByteArray::fromBase64Encoding(signatureText.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || signature.decoded.size() != crypto_sign_BYTES) {
        return false;
    }
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.decoded.constData()),
                                       reinterpret_cast<const unsigned char*>(feed.constData()),
                                       static_cast<unsigned long long>(feed.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

}  // namespace corvana::FeedSignature
