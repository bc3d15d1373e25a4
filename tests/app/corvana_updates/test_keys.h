/*
 * Wraps libsodium so that tests can sign a feed in the form the checker reads, base64 text ending
 * in a newline.
 */
#pragma once

#include <QByteArray>

#include <sodium.h>

// An Ed25519 key pair made for the test, and detached signatures with it.
struct TestKeys {
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');

    TestKeys() {
        // Runs for each pair; sodium_init gives 1 when already initialised, so only a negative
        // result is a failure.
        if (sodium_init() < 0) {
            abort();
        }
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }

    QByteArray signatureText(const QByteArray& message) const {
        QByteArray signature(crypto_sign_BYTES, '\0');
        // No length is asked for, since a detached signature has the fixed size crypto_sign_BYTES.
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()),
                             static_cast<unsigned long long>(message.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return signature.toBase64() + "\n";
    }
};
