#pragma once

#include "kit/bridge/bridge_error.h"
#include "kit/bridge/bridge_message.h"

#include <QByteArray>
#include <QByteArrayView>

#include <expected>
#include <optional>

namespace orbly {

// One frame: the payload's length as 4 bytes, big-endian, then the JSON payload.
struct BridgeFrame {
    // The whole frame of one message; the codec's errors pass through. The caller
    // wipes the bytes (secure::wipe) once they are written.
    static std::expected<QByteArray, BridgeError> encode(const BridgeMessage& message);
};

// Collects received bytes and cuts them into messages. One reader belongs to one
// connection. Bytes of a frame are overwritten as soon as the frame is taken out, and
// the whole buffer when the reader is reset or destroyed; it never leaves a copy behind
// when it grows.
class BridgeFrameReader {
public:
    BridgeFrameReader() = default;
    BridgeFrameReader(const BridgeFrameReader& other) = default;
    BridgeFrameReader& operator=(const BridgeFrameReader& other);
    ~BridgeFrameReader();

    // Adds received bytes.
    void append(QByteArrayView bytes);
    // The next whole message, or nothing while no whole frame is buffered. Call it after
    // each append until it gives nothing. A header of length 0 (emptyFrame) or over 2048
    // (frameTooLarge, as soon as the header is in) leaves the buffer as it is; a frame
    // whose payload does not decode is consumed before its error is given.
    std::expected<std::optional<BridgeMessage>, BridgeError> next();
    // Overwrites every buffered byte with zeros and empties the buffer.
    void reset();

    // Received bytes that do not yet form a whole frame.
    const QByteArray& buffer() const { return buffer_; }

private:
    QByteArray buffer_;
};

}  // namespace orbly
