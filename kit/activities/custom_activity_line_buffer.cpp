/*
 * Collects the bytes of one connection and yields its single line or the reason there is none.
 * Lines ended by a newline and by the peer closing both pass through lineOf, so they meet the same
 * size and UTF-8 rules.
 */
#include "kit/activities/custom_activity_line_buffer.h"

#include "kit/foundation/text.h"

#include <string_view>

namespace orbly {

namespace {

CustomActivityLineBuffer::Result lineOf(QByteArrayView bytes, qsizetype limit) {
    using Result = CustomActivityLineBuffer::Result;
    if (bytes.size() > limit) {
        return Result::of(Result::Kind::tooLong);
    }
    if (!text::isValidUtf8(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())))) {
        return Result::of(Result::Kind::invalid);
    }
    return Result::ofLine(QString::fromUtf8(bytes));
}

}  // namespace

CustomActivityLineBuffer::Result CustomActivityLineBuffer::append(QByteArrayView bytes) {
    data.append(bytes);
    const qsizetype newline = data.indexOf('\n');
    if (newline >= 0) {
        return lineOf(QByteArrayView(data).first(newline), limit);
    }
    // Exactly `limit` bytes without a newline still wait, because the next byte may be that
    // newline.
    return data.size() > limit ? Result::of(Result::Kind::tooLong) : Result::of(Result::Kind::needMore);
}

CustomActivityLineBuffer::Result CustomActivityLineBuffer::finish() const {
    if (data.isEmpty()) {
        return Result::of(Result::Kind::needMore);
    }
    return lineOf(data, limit);
}

}  // namespace orbly
