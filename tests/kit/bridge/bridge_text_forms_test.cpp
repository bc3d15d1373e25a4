/*
 * Checks what bridge values look like when printed or logged. The first test fixes the exact text
 * of several forms. The second collects the forms of messages, cards, a board, wire values and
 * decoding errors into one list, then searches every entry for the code, the sender and overlong
 * ids. A new type that can hold such data belongs in that list.
 */
#include "kit/bridge/bridge_codec.h"
#include "kit/bridge/mail_code_board.h"

#include "bridge_samples.h"

#include <gtest/gtest.h>

#include <QDebug>

#include <functional>
#include <vector>

namespace orbly {
namespace {

namespace samples = bridge_samples;

// Every text form of a value: description, debug description and the debug stream.
template <class T>
QStringList textForms(const T& value) {
    QString streamed;
    // The temporary QDebug ends with this statement, so the text is complete before it is read.
    // QDebug puts a space after each value, hence the trimming below.
    QDebug(&streamed) << value;
    return {value.description(), value.debugDescription(), streamed.trimmed()};
}

TEST(BridgeTextForms, HaveTheDocumentedShape) {
    const BridgeCode code = samples::code();
    EXPECT_EQ(code.description(), QStringLiteral("BridgeCode(id: 0123abcd…, code: <redacted>)"));
    EXPECT_EQ(BridgeMessage::hello(samples::appHello(BridgeState::paired)).description(), QStringLiteral("hello(orbly)"));
    EXPECT_EQ(BridgeMessage::code(code).description(), QStringLiteral("code(0123abcd…)"));
    EXPECT_EQ(BridgeMessage::link(samples::link()).description(), QStringLiteral("link(fedcba98…)"));
    EXPECT_EQ(BridgeMessage::revoke(QString::fromLatin1(samples::kId)).description(), QStringLiteral("revoke(0123abcd…)"));
    EXPECT_EQ(BridgeMessage::event(QString::fromLatin1(samples::kId), BridgeEvent::dismissed).description(),
              QStringLiteral("event(0123abcd…, dismissed)"));
    EXPECT_EQ(BridgeMessage::status(BridgeState::pending).description(), QStringLiteral("status(pending)"));
    // All three forms must agree, so logging a message through the debug stream shows no more than
    // its description.
    for (const auto& form : textForms(BridgeMessage::code(code))) {
        EXPECT_EQ(form, QStringLiteral("code(0123abcd…)"));
    }
}

// The code, its display form, the sender and any id past its first 8 characters never
// appear in a text form of any type that can hold them.
TEST(BridgeTextForms, NeverCarryCodeSenderOrWholeId) {
    BridgeCode code = samples::code();
    // Without the usual space, so that the one search string for the code also catches a leaked
    // display form.
    code.display = "7Q4ZK9";
    code.account = QStringLiteral("Northwind Billing");  // an account named like the sender
    BridgeLink link = samples::link(QString::fromLatin1(samples::kId));

    MailCodeBoard board;
    board.insert(code, 100);
    board.insert(link, 101);

    const auto wire = BridgeCodec::Wire::from(BridgeMessage::code(code));
    // A round trip, so that a message built by the decoder is checked as well as one built by
    // hand.
    const auto decodedCode = BridgeCodec::decode(BridgeCodec::encode(BridgeMessage::code(code)).value()).value();

    std::vector<QStringList> forms{
        textForms(code),
        textForms(link),
        textForms(BridgeMessage::code(code)),
        textForms(BridgeMessage::link(link)),
        textForms(decodedCode),
        textForms(wire),
        textForms(BridgeCodec::Wire::from(BridgeMessage::link(link))),
        textForms(MailCodeCard{code, 100}),
        textForms(MailCodeCard{link, 100}),
        textForms(board),
        {contentDescription(code), contentDescription(link)},
    };
    {
        QString streamed;
        // Streams the two fields on their own: they have to hide their content even outside the
        // BridgeCode that holds them.
        QDebug(&streamed) << code.code << code.display;
        forms.push_back({streamed});
    }

    // Errors about payloads full of the code and sender, an unknown type that is the
    // code itself included.
    const QByteArray codeBytes = samples::kCode;
    // Each payload fails in its own way: the code used as the type, expiresAt left out, a code
    // with a dash in it, JSON cut off after a comma, and a version that is a string.
    const std::vector<QByteArray> badPayloads{
        R"({"v":1,"type":"7Q4ZK9"})",
        R"({"v":1,"type":"code","id":"0123abcd","code":"7Q4ZK9","sender":"Northwind Billing"})",
        R"({"v":1,"type":"code","id":"0123abcd","code":"7Q4ZK9-","sender":"Northwind Billing","expiresAt":1})",
        R"({"v":1,"type":"code","id":"0123abcd","code":"7Q4ZK9","sender":"Northwind Billing",)",
        R"({"v":"7Q4ZK9"})",
    };
    for (const auto& payload : badPayloads) {
        const auto decoded = BridgeCodec::decode(payload);
        // A payload that decodes would have no error to inspect, so the test stops here.
        ASSERT_FALSE(decoded.has_value()) << payload.toStdString();
        forms.push_back(textForms(decoded.error()));
    }

    // The dash is the ninth character of an id. The permitted short form 0123abcd… therefore does
    // not match, while an id printed even one character further does.
    const QString secrets[] = {QString::fromLatin1(samples::kCode), QString::fromLatin1(samples::kSender),
                               QStringLiteral("0123abcd-"), QStringLiteral("fedcba98-")};
    for (const auto& valueForms : forms) {
        for (const auto& form : valueForms) {
            // An empty form would pass every search below without showing anything.
            ASSERT_FALSE(form.isEmpty());
            for (const auto& secret : secrets) {
                EXPECT_FALSE(form.contains(secret)) << form.toStdString();
            }
        }
    }
}

}  // namespace
}  // namespace orbly
