#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// What the clipboard does with the bytes of a copied image, off the main thread: its size
// from the header, a small thumbnail for the cards, the text it shows.
namespace orbly {

// The pixel size the image's header gives, without decoding it; nothing when the bytes
// are no image Qt can read.
std::optional<QSize> imagePixelSize(const QByteArray& bytes);
// The image decoded, turned as its orientation says and scaled down to at most
// `longestSide` pixels on its longest side (never up); nothing when it does not decode.
std::optional<QImage> makeImageThumbnail(const QByteArray& bytes, int longestSide);
// The text in an image at the fast level (English, dictionaries off, on the image scaled
// to at most 3072 px): its lines joined by line feeds and trimmed; nothing when none is
// found, the bytes are no image or the helper fails. Read by the program `helper`
// (orbly-text-recognizer); blocks until it ends.
std::optional<QString> runTextRecognizer(const QString& helper, const QByteArray& bytes);
// runTextRecognizer with the installed helper.
std::optional<QString> recognizeImageText(const QByteArray& bytes);

}  // namespace orbly
