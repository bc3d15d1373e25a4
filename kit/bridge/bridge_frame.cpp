#include "kit/bridge/bridge_frame.h"

#include "kit/bridge/bridge_codec.h"
#include "kit/bridge/bridge_protocol.h"
#include "kit/bridge/secure_wipe.h"

#include <string.h>

#include <algorithm>
#include <cstdint>

namespace orbly {

namespace {

constexpr qsizetype kHeaderBytes = BridgeProtocol::headerBytes;
// A whole frame and one read's chunk fit without growing.
constexpr qsizetype kInitialCapacity = kHeaderBytes + 2 * BridgeProtocol::maxFrameBytes;

}  // namespace

std::expected<QByteArray, BridgeError> BridgeFrame::encode(const BridgeMessage& message) {
    auto payload = BridgeCodec::encode(message);
    if (!payload) {
        return std::unexpected(payload.error());
    }
    const auto length = static_cast<std::uint32_t>(payload->size());
    QByteArray frame;
    frame.reserve(kHeaderBytes + payload->size());
    frame.append(static_cast<char>((length >> 24) & 0xff));
    frame.append(static_cast<char>((length >> 16) & 0xff));
    frame.append(static_cast<char>((length >> 8) & 0xff));
    frame.append(static_cast<char>(length & 0xff));
    frame.append(QByteArrayView(*payload));
    secure::wipe(*payload);
    return frame;
}

BridgeFrameReader& BridgeFrameReader::operator=(const BridgeFrameReader& other) {
    if (this != &other) {
        secure::wipe(buffer_);
        buffer_ = other.buffer_;
    }
    return *this;
}

BridgeFrameReader::~BridgeFrameReader() {
    secure::wipe(buffer_);
}

void BridgeFrameReader::append(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return;
    }
    const qsizetype needed = buffer_.size() + bytes.size();
    const auto& pointer = buffer_.data_ptr();
    const bool fitsInPlace = !pointer.needsDetach() && pointer.freeSpaceAtEnd() >= bytes.size();
    if (!fitsInPlace) {
        // Grow into a new buffer ourselves and zero the old one: letting QByteArray
        // reallocate would free the old bytes as they are.
        QByteArray grown;
        grown.reserve(std::max(kInitialCapacity, needed * 2));
        grown.append(QByteArrayView(buffer_));
        secure::wipe(buffer_);
        buffer_ = std::move(grown);
    }
    buffer_.append(bytes);
}

std::expected<std::optional<BridgeMessage>, BridgeError> BridgeFrameReader::next() {
    if (buffer_.size() < kHeaderBytes) {
        return std::optional<BridgeMessage>{};
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.constData());
    const std::uint32_t length = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                                 (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    if (length == 0) {
        return std::unexpected(BridgeError::emptyFrame());
    }
    if (length > BridgeProtocol::maxFrameBytes) {
        return std::unexpected(BridgeError::frameTooLarge(static_cast<std::int64_t>(length)));
    }
    const qsizetype frameBytes = kHeaderBytes + static_cast<qsizetype>(length);
    if (buffer_.size() < frameBytes) {
        return std::optional<BridgeMessage>{};
    }

    QByteArray payload(buffer_.constData() + kHeaderBytes, static_cast<qsizetype>(length));
    // Take the frame out in place: move the rest to the front and zero the bytes freed at
    // the end, so the frame's bytes are gone from the buffer before decoding.
    char* data = buffer_.data();  // detaches a shared buffer, leaving the other holder's copy
    const qsizetype rest = buffer_.size() - frameBytes;
    memmove(data, data + frameBytes, static_cast<size_t>(rest));
    explicit_bzero(data + rest, static_cast<size_t>(frameBytes));
    buffer_.truncate(rest);

    auto message = BridgeCodec::decode(payload);
    secure::wipe(payload);
    if (!message) {
        return std::unexpected(message.error());
    }
    return std::optional<BridgeMessage>(std::move(*message));
}

void BridgeFrameReader::reset() {
    // Keeps the (zeroed) allocation for the next bytes of the connection.
    secure::zeroInPlace(buffer_);
    buffer_.truncate(0);
}

}  // namespace orbly
