/*
 * Loads the real overlay QML over a MailCodeUIModel filled by hand and checks what is on screen
 * for the card, chip, pairing and hidden presentations. A test puts codes or links on the model's
 * board, sets presentation, trust and time, and calls show, which loads the view once and sizes
 * it. It then looks items up by object name, compares grabs of the window with reference images,
 * and clicks buttons whose actions the fixture records. The last test needs no view and asks the
 * model alone for the ring's colour.
 */
#include "app/mailcodes/mail_code_ui_model.h"
#include "app/compose/app_qml_types.h"
#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_look.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/foundation/settings_store.h"
#include "tests/support/plain_text_check.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/reference_image.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace orbly {
namespace {

const QUrl kView(QStringLiteral("qrc:/Orbly/App/mailcodes/qml/MailCodeOverlayView.qml"));
// A fixed present: the countdown and the ring depend on the offsets the tests add to it, never on
// the real clock, so the snapshots stay repeatable.
constexpr double kNow = 1'700'000'000.0;

// The code proper is the display text without its spaces, so "123 456" gives "123456". expiresIn
// counts seconds from kNow, and the cast to whole seconds drops any fraction.
BridgeCode viewCode(const QString& id, const QString& display, std::optional<QString> account,
                    std::optional<QString> color, double expiresIn = 300, const QString& sender = QStringLiteral("Acme")) {
    BridgeCode code;
    code.id = id;
    code.code = SecretString(QString(display).remove(QLatin1Char(' ')));
    code.display = SecretString(display);
    code.sender = sender;
    code.account = std::move(account);
    code.accountColor = std::move(color);
    code.expiresAt = static_cast<std::int64_t>(kNow + expiresIn);
    code.verified = true;
    return code;
}

BridgeLink viewLink(bool verified) {
    BridgeLink link;
    link.id = QStringLiteral("ll01");
    link.sender = QStringLiteral("Shop");
    link.host = QStringLiteral("shop.example");
    link.verified = verified;
    link.expiresAt = static_cast<std::int64_t>(kNow + 300);
    return link;
}

// The views over a model set by hand, offscreen, at the panel's size.
class MailCodeViewsTest : public ::testing::Test {
protected:
    // The theme is attached to the engine here, before show loads any QML into it. The actions
    // only record their arguments, so a test can compare the clicks it made with what reached the
    // model.
    void SetUp() override {
        corvana::CorvanaThemeStore::attach(fixture.engine(), theme);
        model.actions.copy = [this](const QString& id, bool paste) { copies.emplace_back(id, paste); };
        model.actions.allow = [this](bool allowed) { answers.push_back(allowed); };
    }

    // The insert alone changes the board; publish follows it so that a view already loaded picks
    // the new card up, as the long display test needs.
    void add(MailCodeCard::Content content) {
        model.board().insert(std::move(content), kNow);
        model.publish();
    }
    // The view is loaded on the first call only, so everything the first frame needs must be in
    // the model before it. Later calls in the same test reuse the loaded view and just resize it.
    // A failed load ends this function, not the calling test.
    void show(QSize size) {
        if (!fixture.root()) {
            registerAppQmlTypes();
            corvana::prepareEngine(fixture.engine());
            ASSERT_TRUE(fixture.load(kView, {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}}))
                << fixture.errors().toStdString();
        }
        auto* root = qobject_cast<QQuickItem*>(fixture.root());
        root->setSize(size);
        fixture.window()->resize(size);
        fixture.settle(250);
        // Deferred deletes are carried out now, so a later lookup by name cannot find an item the
        // view has already discarded.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A missing or hidden item gives an empty string, so a match with a non-empty text also proves
    // that the item is visible.
    QString text(const char* name) const {
        QQuickItem* item = fixture.findItem(QString::fromLatin1(name));
        return item && item->isVisible() ? item->property("text").toString() : QString();
    }
    // False for an item that does not exist as well as for a hidden one: the views are free to
    // unload a part instead of hiding it.
    bool visible(const char* name) const {
        QQuickItem* item = fixture.findItem(QString::fromLatin1(name));
        return item && item->isVisible();
    }
    void snapshot(const char* name) {
        const QImage fresh = fixture.window()->grabWindow();
        const QString failure = test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR),
                                                           QString::fromLatin1(name), "ORBLY_UPDATE_REFERENCES");
        // An empty string means the grab matched; otherwise it carries the reason that is printed.
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    // The order of these members matters. The theme needs the settings at construction, and since
    // members are destroyed in reverse, the QML fixture goes before the model and the theme that
    // its view uses.
    MemorySettingsStore settings;
    corvana::CorvanaThemeStore theme{settings};
    MailCodeUIModel model{kNow};
    test::QmlFixture fixture;
    std::vector<std::pair<QString, bool>> copies;
    std::vector<bool> answers;
};

TEST_F(MailCodeViewsTest, ThePairingCardAsksAndAnswers) {
    // A code is on the board while the question is asked, so the check that no code display is
    // visible shows that the question takes its place.
    add(viewCode(QStringLiteral("aa01"), QStringLiteral("123 456"), std::nullopt, std::nullopt));
    model.setPresentation(MailCodePresentation::card);
    model.setAskingToPair(true);
    show({340, 92});
    EXPECT_EQ(text("mailPairingQuestion"), QStringLiteral("Show verification codes from Parcelle here?"));
    EXPECT_EQ(text("mailPairingNote"), QStringLiteral("Codes stay on this computer and expire in minutes."));
    EXPECT_FALSE(visible("mailCodeDisplay"));
    snapshot("pairing.png");
    QQuickItem* allow = fixture.findItem(QStringLiteral("mailPairingAllow"));
    ASSERT_TRUE(allow);
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {},
                      allow->mapToScene(QPointF(allow->width() / 2, allow->height() / 2)).toPoint());
    EXPECT_EQ(answers, std::vector<bool>{true});
}

TEST_F(MailCodeViewsTest, ACodeCardShowsItsParts) {
    add(viewCode(QStringLiteral("aa01"), QStringLiteral("123 456"), QStringLiteral("me@example.com"),
                 QStringLiteral("#336699"), 60));
    // 59.2 s left.
    model.setNow(kNow + 0.8);
    model.setPresentation(MailCodePresentation::card);
    model.setTrusted(true);
    show({340, 104});
    EXPECT_EQ(text("mailCodeDisplay"), QStringLiteral("123 456"));
    EXPECT_EQ(text("mailSender"), QStringLiteral("Acme"));
    EXPECT_EQ(text("mailAccount"), QStringLiteral("· me@example.com"));
    // The time left is rounded up: 59.2 s counts as 60 and reads 1:00, not 0:59.
    EXPECT_EQ(text("mailCountdown"), QStringLiteral("1:00"));
    EXPECT_EQ(text("mailButtonText"), QStringLiteral("Copy"));
    EXPECT_EQ(text("mailPasteHint"), QStringLiteral("Alt Paste"));
    EXPECT_FALSE(visible("mailOverflow"));
    EXPECT_EQ(fixture.findItem(QStringLiteral("mailAccountDot"))->property("color").value<QColor>(),
              QColor(0x33, 0x66, 0x99));
    snapshot("card.png");
    QQuickItem* copy = fixture.findItem(QStringLiteral("mailCopyButton"));
    ASSERT_TRUE(copy);
    const QPoint centre = copy->mapToScene(QPointF(copy->width() / 2, copy->height() / 2)).toPoint();
    // The same button serves both ways: with Alt held the copy action gets paste as true, without
    // it false. The recorded pairs keep the order of the clicks.
    QTest::mouseClick(fixture.window(), Qt::LeftButton, Qt::AltModifier, centre);
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(copies, (std::vector<std::pair<QString, bool>>{{QStringLiteral("aa01"), true}, {QStringLiteral("aa01"), false}}));
}

// The sender and the account come from the mail: markup in them shows as typed.
TEST_F(MailCodeViewsTest, MarkupFromTheMailShowsAsTyped) {
    const QString markup = QStringLiteral("<font color=red size=7>");
    add(viewCode(QStringLiteral("aa01"), QStringLiteral("123 456"), markup + QStringLiteral("me@example.com"),
                 QStringLiteral("#336699"), 60, markup + QStringLiteral("Acme")));
    model.setPresentation(MailCodePresentation::card);
    model.setTrusted(true);
    show({340, 104});
    const test::PlainTextReport report = test::checkPlainText(fixture.root(), markup);
    EXPECT_TRUE(report.faults.isEmpty()) << report.faults.join(QLatin1Char('\n')).toStdString();
    // An empty list of faults would also result if no text had been checked, so at least these two
    // must have been counted.
    EXPECT_GE(report.texts, 2) << "sender and account";
}

TEST_F(MailCodeViewsTest, NoAccountOrABadColourGivesAHalfWhiteDot) {
    // The second pair is the harder one: an account that is present but empty, and a colour that
    // is no valid hex value. Both must look the same as having none at all.
    for (const auto& [account, color] : {std::pair<std::optional<QString>, std::optional<QString>>{std::nullopt, std::nullopt},
                                         {QStringLiteral(""), QStringLiteral("#ZZ0000")}}) {
        // Without clearing, the first round's card would still be on the board when the second
        // round adds its own.
        model.board().clear();
        add(viewCode(QStringLiteral("aa01"), QStringLiteral("123 456"), account, color));
        model.setPresentation(MailCodePresentation::card);
        show({340, 104});
        EXPECT_FALSE(visible("mailAccount"));
        const QColor dot = fixture.findItem(QStringLiteral("mailAccountDot"))->property("color").value<QColor>();
        // rgb() leaves the alpha out, so the half transparency is checked by itself. The tolerance
        // allows for an 8-bit alpha, where one half becomes 128/255, about 0.502.
        EXPECT_EQ(dot.rgb(), QColor(Qt::white).rgb());
        EXPECT_NEAR(dot.alphaF(), 0.5, 0.01);
    }
}

TEST_F(MailCodeViewsTest, ALinkCardOffersOpenAndNoPasteHint) {
    for (const bool verified : {true, false}) {
        model.board().clear();
        add(viewLink(verified));
        model.setPresentation(MailCodePresentation::card);
        // Trust is on, as in the code card test where the paste hint shows, so its absence here is
        // due to the link.
        model.setTrusted(true);
        show({340, 104});
        EXPECT_EQ(text("mailButtonText"), verified ? QStringLiteral("Open") : QStringLiteral("Open in Parcelle"));
        EXPECT_EQ(text("mailLinkHost"), QStringLiteral("shop.example"));
        EXPECT_FALSE(visible("mailCopyButton"));
        EXPECT_FALSE(visible("mailPasteHint"));
    }
}

TEST_F(MailCodeViewsTest, ThreeCardsShowPlusTwo) {
    add(viewCode(QStringLiteral("aa01"), QStringLiteral("111 111"), std::nullopt, std::nullopt, 300, QStringLiteral("A")));
    add(viewCode(QStringLiteral("aa02"), QStringLiteral("222 222"), std::nullopt, std::nullopt, 300, QStringLiteral("B")));
    add(viewCode(QStringLiteral("aa03"), QStringLiteral("333 333"), std::nullopt, std::nullopt, 300, QStringLiteral("C")));
    model.setPresentation(MailCodePresentation::card);
    show({340, 104});
    // One card is in front and the overflow counts the others: 3 - 1 = 2.
    EXPECT_EQ(text("mailOverflow"), QStringLiteral("+2"));
    // Without the right to synthesise keys: no paste hint.
    EXPECT_FALSE(visible("mailPasteHint"));
}

TEST_F(MailCodeViewsTest, ALongDisplayShrinksToSeventyPercent) {
    add(viewCode(QStringLiteral("aa01"), QStringLiteral("ABCD EFGH IJKL MNOP QRST"), std::nullopt, std::nullopt));
    model.setPresentation(MailCodePresentation::card);
    show({340, 104});
    QQuickItem* display = fixture.findItem(QStringLiteral("mailCodeDisplay"));
    ASSERT_TRUE(display);
    // The 24 characters, spaces included, are too wide for the card. The scale stops at exactly
    // 0.7 however much more would be needed.
    EXPECT_DOUBLE_EQ(display->scale(), 0.7);
    model.board().clear();
    add(viewCode(QStringLiteral("aa02"), QStringLiteral("123 456"), std::nullopt, std::nullopt));
    // Show is not called again: the item found above stays in use and must return to full scale
    // when a short code replaces the long one.
    fixture.settle(50);
    EXPECT_DOUBLE_EQ(display->scale(), 1.0);
}

TEST_F(MailCodeViewsTest, TheChipShowsCodeAndRing) {
    add(viewCode(QStringLiteral("aa01"), QStringLiteral("123 456"), std::nullopt, std::nullopt));
    // 279 of the 300 s remain, 93 %, far above the share at which the ring changes colour.
    model.setNow(kNow + 21);
    model.setPresentation(MailCodePresentation::chip);
    show({150, 30});
    EXPECT_EQ(text("mailChipText"), QStringLiteral("123 456"));
    EXPECT_EQ(fixture.findItem(QStringLiteral("mailChipSymbol"))->property("name").toString(), QStringLiteral("key.fill"));
    snapshot("chip.png");
}

TEST_F(MailCodeViewsTest, NothingIsDrawnWithoutACard) {
    model.setPresentation(MailCodePresentation::hidden);
    show({340, 104});
    EXPECT_FALSE(visible("mailCodeDisplay"));
    EXPECT_FALSE(visible("mailPairingQuestion"));
    EXPECT_FALSE(visible("mailChipText"));
}

TEST(MailCodeUIModelTest, TheRingTurnsOrangeBelowFifteenPercent) {
    MailCodeUIModel model{kNow};
    // A life of 100 s makes seconds and percent the same: at 84 s 16 % is left and the ring keeps
    // its colour, at 86 s 14 % is left and it is orange. The exact limit of 15 % is not pinned
    // here.
    model.board().insert(viewCode(QStringLiteral("aa01"), QStringLiteral("1"), std::nullopt, std::nullopt, 100), kNow);
    model.setNow(kNow + 84);
    EXPECT_FALSE(model.ringOrange());
    model.setNow(kNow + 86);
    EXPECT_TRUE(model.ringOrange());
    EXPECT_EQ(model.ringColor(), QColor(255, 159, 10));
}

}  // namespace
}  // namespace orbly
