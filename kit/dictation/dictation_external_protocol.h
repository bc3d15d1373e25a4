#pragma once

#include "kit/dictation/app_category.h"
#include "kit/dictation/dictation_event.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace orbly {

// The external engine's line protocol: one compact JSON object per line, both ways.
namespace DictationExternalProtocol {

inline constexpr int version = 1;
inline constexpr int sampleRate = 16000;

// App to engine.
struct Outgoing {
    enum class Kind { start, audio, hello, finish, cancel };

    Kind kind = Kind::hello;
    QString locale;                                         // start
    DictationPurpose purpose = DictationPurpose::dictation;  // start
    QStringList vocabulary;                                 // start
    QByteArray audio;                                       // audio: 16-bit little-endian samples

    static Outgoing start(QString locale, DictationPurpose purpose, QStringList vocabulary) {
        return {Kind::start, std::move(locale), purpose, std::move(vocabulary), {}};
    }
    static Outgoing audioOf(QByteArray samples) { return {Kind::audio, {}, DictationPurpose::dictation, {}, std::move(samples)}; }
    static Outgoing of(Kind kind) { return {kind, {}, DictationPurpose::dictation, {}, {}}; }

    bool operator==(const Outgoing& other) const;
};

// Engine to app.
struct Incoming {
    enum class Kind { hello, partial, final, error, ready, finished };

    Kind kind = Kind::ready;
    std::int64_t protocolVersion = 0;  // hello
    std::optional<QString> name;       // hello
    QString text;                      // partial, final; error: the message
    std::optional<double> start;       // final
    std::optional<double> end;         // final

    static Incoming hello(std::int64_t protocolVersion, std::optional<QString> name) {
        return {Kind::hello, protocolVersion, std::move(name), {}, {}, {}};
    }
    static Incoming partial(QString text) { return {Kind::partial, 0, {}, std::move(text), {}, {}}; }
    static Incoming finalText(QString text, std::optional<double> start, std::optional<double> end) {
        return {Kind::final, 0, {}, std::move(text), start, end};
    }
    static Incoming error(QString message) { return {Kind::error, 0, {}, std::move(message), {}, {}}; }
    static Incoming of(Kind kind) { return {kind, 0, {}, {}, {}, {}}; }

    bool operator==(const Incoming& other) const;
};

// One line, line feed included: keys sorted, "/" unescaped, absent fields left out.
QByteArray encode(const Outgoing& message);
// One received line without its line feed; nothing for an empty line, anything that is
// not such an object, a value of the wrong type for its key, or an unknown "type".
std::optional<Incoming> decode(QByteArrayView line);
// The dictation event a message stands for; hello and ready stand for none.
std::optional<DictationEvent> event(const Incoming& message);

}  // namespace DictationExternalProtocol

// Cuts a byte stream into lines at line feeds, dropping one carriage return before each.
// An unterminated remainder longer than the limit is dropped.
class DictationLineBuffer {
public:
    explicit DictationLineBuffer(qsizetype maxLineLength) : maxLineLength_(maxLineLength) {}

    // The complete lines, in order, empty ones included.
    QList<QByteArray> append(QByteArrayView bytes);

    qsizetype maxLineLength() const { return maxLineLength_; }
    // The bytes after the last line feed.
    const QByteArray& pending() const { return pending_; }

private:
    qsizetype maxLineLength_;
    QByteArray pending_;
};

}  // namespace orbly
