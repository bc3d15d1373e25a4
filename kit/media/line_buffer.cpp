/*
 * Joins chunks of a byte stream into lines, carrying the unfinished tail and the skip state from
 * one call to the next.
 */
#include "kit/media/line_buffer.h"

#include "kit/foundation/text.h"

#include <string_view>

namespace orbly {

std::vector<QString> LineBuffer::append(QByteArrayView chunk) {
    std::vector<QString> lines;
    qsizetype start = 0;
    for (qsizetype newline = chunk.indexOf('\n'); newline >= 0;
         newline = chunk.indexOf('\n', start)) {
        const QByteArrayView piece = chunk.sliced(start, newline - start);
        start = newline + 1;
        if (discarding) {
            buffer.clear();
            discarding = false;
            continue;
        }
        buffer.append(piece);
        // Checked on the joined line, because a chunk may end in the middle of a multi-byte
        // character.
        if (text::isValidUtf8(std::string_view(buffer.constData(),
                                               static_cast<std::size_t>(buffer.size())))) {
            lines.push_back(QString::fromUtf8(buffer));
        }
        buffer.clear();
    }

    if (discarding) {
        return lines;
    }
    buffer.append(chunk.sliced(start));
    // With a limit of 4, an unfinished "abcde" is dropped here and later calls skip to its
    // newline.
    if (static_cast<std::size_t>(buffer.size()) > maxLineLength) {
        buffer.clear();
        discarding = true;
    }
    return lines;
}

}  // namespace orbly
