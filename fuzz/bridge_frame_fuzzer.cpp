// Fuzzes the bridge's frame reader, codec and validator with three views of one input:
// the input as one JSON payload, the input as a byte stream cut into chunks for the
// frame reader, and messages built from the input's fields for the validator and the
// encoder. Besides the sanitizers' checks it asserts the codec's own promises.

#include "kit/bridge/bridge_codec.h"
#include "kit/bridge/bridge_frame.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using orbly::BridgeCodec;
using orbly::BridgeError;
using orbly::BridgeFrame;
using orbly::BridgeFrameReader;
using orbly::BridgeMessage;

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "bridge fuzzer: %s\n", what);
        std::abort();
    }
}

// A decoded message is valid, and encoding it either fails only for size (defaults and
// canonical numbers can make the record longer than what was received) or gives bytes that
// decode to the same message, as a frame too.
void checkDecoded(const BridgeMessage& message) {
    require(BridgeCodec::validate(message).has_value(), "a decoded message fails validation");
    const auto payload = BridgeCodec::encode(message);
    if (!payload) {
        require(payload.error().kind == BridgeError::Kind::frameTooLarge, "re-encoding fails for another reason than size");
        return;
    }
    const auto again = BridgeCodec::decode(*payload);
    require(again.has_value(), "an encoded message does not decode");
    require(*again == message, "a message changes across encode and decode");

    const auto frame = BridgeFrame::encode(message);
    require(frame.has_value(), "a frame fails where its payload succeeded");
    BridgeFrameReader reader;
    reader.append(*frame);
    const auto read = reader.next();
    require(read.has_value() && read->has_value() && **read == message, "a frame does not read back");
    require(reader.buffer().isEmpty(), "a frame leaves bytes behind");
}

void fuzzPayload(QByteArrayView input) {
    const auto decoded = BridgeCodec::decode(input);
    if (decoded) {
        checkDecoded(*decoded);
    } else if (input.size() > orbly::BridgeProtocol::maxFrameBytes) {
        require(decoded.error() == BridgeError::frameTooLarge(input.size()), "an oversized payload is not too large");
    }
}

void fuzzStream(QByteArrayView input) {
    BridgeFrameReader reader;
    qsizetype offset = 0;
    while (offset < input.size()) {
        // Chunk sizes come from the input, so splits fall everywhere, headers included.
        const qsizetype chunk = std::min<qsizetype>(input.size() - offset, 1 + (input[offset] & 0x7f) * 37);
        reader.append(input.sliced(offset, chunk));
        offset += chunk;
        for (int guard = 0; guard < 4096; ++guard) {
            const qsizetype before = reader.buffer().size();
            const auto next = reader.next();
            if (!next) {
                const auto kind = next.error().kind;
                if (kind == BridgeError::Kind::emptyFrame || kind == BridgeError::Kind::frameTooLarge) {
                    require(reader.buffer().size() == before, "a bad header changed the buffer");
                    // What the listener does: the connection is closed and its bytes wiped.
                    reader.reset();
                    require(reader.buffer().isEmpty(), "reset left bytes");
                    break;
                }
                require(reader.buffer().size() < before, "a bad frame was not consumed");
                continue;
            }
            if (!next->has_value()) {
                require(reader.buffer().size() < orbly::BridgeProtocol::headerBytes + orbly::BridgeProtocol::maxFrameBytes,
                        "the reader waits with a whole frame buffered");
                break;
            }
            require(reader.buffer().size() < before, "a message was read without consuming its frame");
            checkDecoded(**next);
        }
    }
}

// Messages made from the input's fields (split at zero bytes) exercise the validator and
// the encoder with texts no JSON parser would hand over, lone surrogates included.
void fuzzStructured(QByteArrayView input) {
    QList<QByteArray> fields = QByteArray(input.data(), input.size()).split('\0');
    const unsigned selector = input.isEmpty() ? 0 : static_cast<unsigned char>(input[0]);
    // Text fields are UTF-8, or raw UTF-16 (lone surrogates and all) when bit 2 is set.
    const auto field = [&fields, selector](qsizetype i) {
        if (i >= fields.size()) {
            return QString();
        }
        if (selector & 0x04) {
            return QString(reinterpret_cast<const QChar*>(fields[i].constData()), fields[i].size() / 2);
        }
        return QString::fromUtf8(fields[i]);
    };
    const auto number = [&fields](qsizetype i) -> std::int64_t {
        std::int64_t value = 0;
        if (i < fields.size()) {
            for (const char c : fields[i].left(8)) {
                value = static_cast<std::int64_t>((static_cast<std::uint64_t>(value) << 8) | static_cast<unsigned char>(c));
            }
        }
        return value;
    };

    BridgeMessage message;
    switch (selector % 6) {
    case 0: {
        orbly::BridgeHello hello{field(1), std::nullopt, {}, std::nullopt};
        for (qsizetype i = 2; i < fields.size() && i < 2 + static_cast<qsizetype>(selector % 20); ++i) {
            hello.features.append(field(i));
        }
        if (selector & 0x40) {
            hello.appVersion = field(2);
        }
        message = BridgeMessage::hello(hello);
        break;
    }
    case 1: {
        orbly::BridgeCode code;
        code.id = field(1);
        code.code = field(2);
        code.display = field(3);
        code.sender = field(4);
        if (selector & 0x08) {
            code.account = field(5);
        }
        if (selector & 0x10) {
            code.accountColor = field(6);
        }
        code.expiresAt = number(7);
        code.verified = selector & 0x20;
        code.newSender = selector & 0x40;
        if (selector & 0x80) {
            code.clearAfter = number(8);
        }
        message = BridgeMessage::code(code);
        break;
    }
    case 2: {
        orbly::BridgeLink link;
        link.id = field(1);
        link.sender = field(2);
        link.host = field(3);
        if (selector & 0x08) {
            link.account = field(4);
        }
        if (selector & 0x10) {
            link.accountColor = field(5);
        }
        link.verified = selector & 0x20;
        link.expiresAt = number(6);
        message = BridgeMessage::link(link);
        break;
    }
    case 3: message = BridgeMessage::revoke(field(1)); break;
    case 4: message = BridgeMessage::event(field(1), static_cast<orbly::BridgeEvent>((selector >> 3) % 6)); break;
    default: message = BridgeMessage::status(static_cast<orbly::BridgeState>((selector >> 3) % 3)); break;
    }

    const auto valid = BridgeCodec::validate(message);
    const auto payload = BridgeCodec::encode(message);
    if (!payload) {
        const bool tooLarge = payload.error().kind == BridgeError::Kind::frameTooLarge;
        require(tooLarge || (!valid && payload.error() == valid.error()), "encode and validate disagree");
        return;
    }
    require(valid.has_value(), "an invalid message was encoded");
    require(payload->size() <= orbly::BridgeProtocol::maxFrameBytes, "an encoded payload is too large");
    // Decoding cleans senders and lower-cases hosts, so the first decode may differ from
    // the message; it must succeed, and from there on nothing changes.
    const auto decoded = BridgeCodec::decode(*payload);
    require(decoded.has_value(), "a valid encoded message does not decode");
    checkDecoded(*decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(data, static_cast<qsizetype>(size));
    fuzzPayload(input);
    fuzzStream(input);
    fuzzStructured(input);
    return 0;
}
