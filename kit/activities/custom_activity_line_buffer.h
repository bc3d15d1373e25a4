#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace orbly {

// Frames the bytes of one connection into its one request line. Bytes are never
// removed: a connection carries one request, and the reader stops once the result is
// anything but needMore.
struct CustomActivityLineBuffer {
    struct Result {
        enum class Kind { line, needMore, tooLong, invalid };

        Kind kind = Kind::needMore;
        QString line;  // line only: the text without its newline (a carriage return stays)

        static Result ofLine(QString text) { return {Kind::line, std::move(text)}; }
        static Result of(Kind kind) { return {kind, {}}; }

        bool operator==(const Result&) const = default;
    };

    QByteArray data;
    qsizetype limit = 0;  // the most bytes a line may have

    explicit CustomActivityLineBuffer(qsizetype limit) : limit(limit) {}

    // Adds the bytes of one read. The line ends at the first newline; more than `limit`
    // bytes before it (or without one) are tooLong, bytes that are not UTF-8 invalid.
    Result append(QByteArrayView bytes);
    // The peer closed its side: the buffered bytes are the line, if there are any.
    Result finish() const;

    bool operator==(const CustomActivityLineBuffer&) const = default;
};

}  // namespace orbly
