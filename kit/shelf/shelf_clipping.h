#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace orbly {

// Text or a link dropped on the shelf, which becomes a text file (".txt") or a link file
// (".webloc"). A link keeps its URL text as written: QUrl would lower-case the scheme
// and host that the title reads.
struct ShelfClipping {
    enum class Kind { link, text };

    Kind kind = Kind::text;
    // The link's URL as written, or the dropped text exactly as it came.
    QString value;

    static ShelfClipping link(QString url) { return {Kind::link, std::move(url)}; }
    static ShelfClipping text(QString text) { return {Kind::text, std::move(text)}; }

    // A web, FTP or mail link written alone (spaces around it allowed) is a link; other
    // text is text; text that is empty after trimming is nothing.
    static std::optional<ShelfClipping> classify(QStringView dropped);

    // The link as a URL (for a text clipping, an empty one).
    QUrl url() const;
    // "webloc" or "txt".
    QString fileExtension() const;
    // The file name without extension: the page title when one came with a link, else
    // the link's host and page ("example.org – page") or address, or the text's first
    // line; "Link" or "Text" when nothing usable is left.
    QString title(const std::optional<QString>& pageTitle = std::nullopt) const;
    // The text's UTF-8 bytes, or the link file; nothing when the link cannot be written.
    std::optional<QByteArray> fileData() const;

    // The URL of a link file (an XML or binary property list); nothing for damaged files.
    static std::optional<QUrl> readWebloc(QByteArrayView bytes);
    // A safe, shortened file name: "/" and ":" become "-", control characters and line
    // breaks spaces, runs of spaces one, leading dots go; beyond `limit` characters it is
    // cut (at a space in its second half when there is one) and ends in "…". May be empty.
    static QString sanitizedTitle(QStringView text, std::int64_t limit);

    bool operator==(const ShelfClipping&) const = default;
};

}  // namespace orbly
