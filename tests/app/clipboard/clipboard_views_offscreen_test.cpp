/*
 * Runs the clipboard QML views without a screen and checks what they show and what clicks, keys,
 * wheel turns and accessibility actions do to the service below. Tests copy through a fixture with
 * a fake clipboard, clock and settings, load a view bound to that service, let it settle, then
 * compare the items' properties with the service's state. Two tests move the service into the
 * app's own container to host the tab in the panel, and hand it back before they end. Snapshot
 * tests render the same views at a fixed date and compare the pixels with stored reference images.
 */
#include "app/clipboard/clipboard_panel_setup.h"
#include "app/compose/app_qml_types.h"
#include "app/clipboard/clipboard_view_models.h"
#include "app/shell/morph_shape_item.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_view_model.h"
#include "app/shell/notch_look.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_snapshot.h"
#include "tests/app/clipboard/clipboard_fixture.h"
#include "tests/support/plain_text_check.h"
#include "tests/support/qml_test_helper.h"
#include "tests/support/reference_image.h"

#include <QAbstractListModel>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QQmlComponent>
#include <QPointer>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QFile>
#include <QDir>
#include <QIcon>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace orbly {
namespace {

using test::ClipboardFixture;
using test::kToken;

const QUrl kTabView(QStringLiteral("qrc:/Orbly/App/clipboard/qml/ClipboardView.qml"));
const QUrl kCard(QStringLiteral("qrc:/Orbly/App/clipboard/qml/ClipboardCard.qml"));
const QUrl kSecretCard(QStringLiteral("qrc:/Orbly/App/clipboard/qml/ClipboardSecretCard.qml"));
const QUrl kSettingsRows(QStringLiteral("qrc:/Orbly/App/clipboard/qml/ClipboardSettingsRows.qml"));

// The messages printed while it lives that contain the text (a QML binding loop only prints).
class PrintedMessages {
public:
    // A Qt message handler is a plain function pointer, so the lambda can't capture and the state
    // has to be static. That allows one instance at a time: a second one would replace the text
    // and empty the list of the first.
    explicit PrintedMessages(QString text) {
        text_ = std::move(text);
        seen_.clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (message.contains(text_)) {
                seen_.append(message);
            }
            // Each message is passed on, matching or not, so the test log stays complete.
            previous_(type, context, message);
        });
    }
    ~PrintedMessages() { qInstallMessageHandler(previous_); }
    const QStringList& seen() const { return seen_; }

private:
    static inline QString text_;
    static inline QStringList seen_;
    static inline QtMessageHandler previous_ = nullptr;
};

// The views take an item's id as a string property, so tests that load a single card hand it over
// in this form.
QString offscreenIdOf(const ClipboardItem& item) {
    return QString::fromStdString(item.id.toString());
}

// The views loaded offscreen over the service on fakes.
class ClipboardViews : public ::testing::Test {
protected:
    // The locale is fixed because the tests compare English wording. The types are registered and
    // the engine prepared here, before a test loads its first view.
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        f.start();
        registerClipboardQmlTypes();
        corvana::prepareEngine(fixture.engine());
    }

    // The map is taken by value, so the service and size can be added to the caller's own
    // properties. The size is given twice: as initial properties for the first layout, and to the
    // window, which receives the clicks. On failure nothing is resized and the caller prints the
    // fixture's errors.
    bool load(const QUrl& url, QVariantMap properties, QSize size) {
        properties[QStringLiteral("service")] = QVariant::fromValue<QObject*>(f.service.get());
        properties[QStringLiteral("width")] = size.width();
        properties[QStringLiteral("height")] = size.height();
        const bool loaded = fixture.load(url, properties);
        if (loaded) {
            fixture.window()->resize(size);
            fixture.settle(20);
        }
        return loaded;
    }
    // A missing item is recorded as a failure without ending the test, and null is returned.
    // Callers that use the pointer directly rely on the item being there.
    QQuickItem* item(const char* name) {
        QQuickItem* found = fixture.findItem(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // isVisible() is the effective state in Qt Quick: an item inside a hidden parent counts as not
    // shown, whatever its own setting.
    bool shown(const char* name) {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    QString text(const char* name) {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    // The keys go to the window and from there to the item with active focus, so a field must be
    // focused first. toLatin1() limits the text to Latin-1 characters.
    void type(const QString& text) {
        for (const QChar c : text) {
            QTest::keyClick(fixture.window(), c.toLatin1());
        }
    }
    // The visible items of that name in the visual tree (the row's delegates have no
    // QObject parent).
    // The rows of the tab's card row (leaving cards fade out for a moment).
    int rowCount() {
        // Counts the model's rows, not the drawn items, so the number is right while cards are
        // still fading. It gives -1 when the view has no model or list, which can't be mistaken
        // for an empty row's 0.
        auto* tab = fixture.root()->property("model").value<QObject*>();
        auto* list = tab ? tab->property("cards").value<QAbstractListModel*>() : nullptr;
        return list ? list->rowCount() : -1;
    }
    // Walks childItems() from the root with a stack. A hidden item is dropped together with its
    // whole subtree, so what is counted is what can be seen. Taking from the end of the stack
    // means the result isn't in left to right order.
    QList<QQuickItem*> cards(const char* name) {
        QList<QQuickItem*> list;
        QList<QQuickItem*> pending{qobject_cast<QQuickItem*>(fixture.root())};
        while (!pending.isEmpty()) {
            QQuickItem* next = pending.takeLast();
            if (!next || !next->isVisible()) {
                continue;
            }
            if (next->objectName() == QLatin1String(name)) {
                list.append(next);
            }
            pending.append(next->childItems());
        }
        return list;
    }

    // Declared before the QML fixture so that it is destroyed after it: the loaded views point at
    // the service held here.
    ClipboardFixture f;
    test::QmlFixture fixture;
};

TEST_F(ClipboardViews, TabShowsItsEmptyStatesCardsAndSearch) {
    ASSERT_TRUE(load(kTabView, {}, {640, 150})) << fixture.errors().toStdString();
    EXPECT_TRUE(shown("emptyState"));
    EXPECT_EQ(item("emptyState")->property("title").toString(), QStringLiteral("Copy something \u2014 it will show up here"));
    EXPECT_FALSE(item("clearButton")->isEnabled());
    EXPECT_FALSE(shown("clearSearchButton"));
    EXPECT_EQ(text("searchPlaceholder"), QStringLiteral("Search clipboard"));

    f.copyText(QStringLiteral("alpha"));
    f.copyText(QStringLiteral("#ff0000"));
    f.copyText(QStringLiteral("https://example.org/docs/page.html"));
    fixture.settle(20);
    EXPECT_FALSE(shown("emptyState"));
    EXPECT_TRUE(item("clearButton")->isEnabled());
    // The three texts give three kinds of card: plain text, a colour whose label is put in upper
    // case, and a link labelled with its host above the full address.
    EXPECT_EQ(cards("clipboardCard").size(), 3);
    EXPECT_EQ(text("swatchText"), QStringLiteral("#FF0000"));
    EXPECT_EQ(text("linkLabel"), QStringLiteral("example.org"));
    EXPECT_EQ(text("linkText"), QStringLiteral("https://example.org/docs/page.html"));
    EXPECT_EQ(text("cardText"), QStringLiteral("alpha"));
    // Copied text is drawn as plain text, never as markup.
    for (const char* name : {"cardText", "linkLabel", "linkText", "swatchText"}) {
        EXPECT_EQ(item(name)->property("textFormat").toInt(), int(Qt::PlainText)) << name;
    }

    // Typing filters the row; Return puts the match back.
    QQuickItem* search = item("searchField");
    // type() sends keys to whatever has the focus, so the field needs it before the first key.
    search->forceActiveFocus();
    // Of the three items just the link contains "exa" (in example.org), so one row is left.
    type(QStringLiteral("exa"));
    fixture.settle(20);
    EXPECT_EQ(f.service->filter().query, QStringLiteral("exa"));
    EXPECT_EQ(rowCount(), 1);
    EXPECT_TRUE(shown("clearSearchButton"));

    // The filter is reset through the service, not the field, and the field has to follow. If it
    // still held "exa", the next keys would make "exaalp" and Return would find no match to put
    // back.
    f.service->setFilter({});
    fixture.settle(20);
    type(QStringLiteral("alp"));
    QTest::keyClick(fixture.window(), Qt::Key_Return);
    fixture.settle(20);
    EXPECT_EQ(f.clipboard.contents().string, QStringLiteral("alpha"));
    // Putting "alpha" back on the clipboard must not add it to the history a second time, so there
    // are still three items.
    EXPECT_EQ(f.service->history().items().size(), 3);

    // No match, then the clear button brings the cards back.
    type(QStringLiteral("zzz"));
    fixture.settle(20);
    EXPECT_TRUE(shown("emptyState"));
    EXPECT_EQ(item("emptyState")->property("title").toString(), QStringLiteral("No matches"));
    // The point lies inside the button and is mapped to scene coordinates, which are the window
    // coordinates that mouseClick() expects.
    const QPointF centre = item("clearSearchButton")->mapToScene(QPointF(7, 7));
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, centre.toPoint());
    fixture.settle(20);
    EXPECT_EQ(f.service->filter().query, QString());
    EXPECT_EQ(cards("clipboardCard").size(), 3);

    // The colour chip keeps the scope until another is chosen.
    QQuickItem* colors = item("scopeChip_colors");
    // The click lands near the chip's left edge. Of the three items the colour scope keeps just
    // #ff0000.
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {}, colors->mapToScene(QPointF(12, 11)).toPoint());
    fixture.settle(20);
    EXPECT_EQ(f.service->filter().scope, ClipboardScope::colors);
    EXPECT_EQ(rowCount(), 1);
}

// The open panel hosts the tab: its clipboard tab loads the view over the model the app
// made from its services (handed in after the view is made, with the paste right to read
// again), and the cards follow the app's clipboard.
// Copied text with markup in it shows as typed, on the card and in any tooltip.
TEST_F(ClipboardViews, CopiedMarkupShowsAsTyped) {
    // The tag would change the colour and size of the text if a text item took it as rich text.
    const QString markup = QStringLiteral("<font color=red size=7>");
    ASSERT_TRUE(load(kTabView, {}, {640, 150})) << fixture.errors().toStdString();
    // The markup stands at the start of a plain text and at the end of a link, so both kinds of
    // card have to show it literally.
    f.copyText(markup + QStringLiteral("alpha"));
    f.copyText(QStringLiteral("https://example.org/") + markup);
    fixture.settle(20);
    const test::PlainTextReport report = test::checkPlainText(fixture.root(), markup);
    EXPECT_TRUE(report.faults.isEmpty()) << report.faults.join(QLatin1Char('\n')).toStdString();
    // The lower bound keeps the empty list of faults from passing when no texts were found to
    // check.
    EXPECT_GE(report.texts, 2);
}

TEST_F(ClipboardViews, TheOpenPanelShowsTheTabOverTheAppsModel) {
    // Set before the model is made, because the model is expected to report canPaste once the
    // panel is up.
    f.keys.trusted = true;
    // Installed before the panel is loaded, so binding loops printed while it is being created are
    // caught too.
    PrintedMessages loops(QStringLiteral("Binding loop"));
    NotchServices services;
    // The container now owns the service and f.service is null until the end of the test, so the
    // service is reached through the raw pointer app.
    services.clipboard = std::move(f.service);
    auto* app = static_cast<AppClipboardService*>(services.clipboard.get());
    NotchViewModel notch{NotchViewModel::Services{.clipboard = app}};
    notch.setTabs(TabPreferences::ordered({NotchTab::home, NotchTab::clipboard}, NotchTab::home));
    notch.setTab(NotchTab::clipboard);
    NotchActions actions{[] {}};
    std::unique_ptr<QObject> made = makeClipboardPanelModel(services, notch);
    ASSERT_NE(made, nullptr);
    QQmlPropertyMap models;
    // The panel looks its models up by key in this map; the clipboard tab finds its own under
    // "clipboard".
    models.insert(QStringLiteral("clipboard"), QVariant::fromValue<QObject*>(made.get()));
    registerAppQmlTypes();
    // Gone before what it shows.
    test::QmlFixture host;
    corvana::prepareEngine(host.engine());
    // The wrapper receives the C++ objects as initial properties and passes them on. The widths
    // add up to the panel's: 230 left of the notch, 180 for the notch and 230 right of it make
    // 640.
    const QByteArray wrapper = R"(
import QtQuick
import Orbly.App
Rectangle {
    width: 640
    height: 190
    color: "black"
    property QtObject viewModel
    property QtObject actions
    property QtObject overlay
    property QtObject panelModels
    ExpandedPanelView {
        anchors.fill: parent
        viewModel: parent.viewModel
        actions: parent.actions
        overlay: parent.overlay
        panelModels: parent.panelModels
        notchWidth: 180
        notchHeight: 32
        leftSpace: 230
        rightSpace: 230
    }
})";
    ASSERT_TRUE(host.loadData(wrapper, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&notch)},
                                        {QStringLiteral("actions"), QVariant::fromValue<QObject*>(&actions)},
                                        {QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&actions.overlay())},
                                        {QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)}}))
        << host.errors().toStdString();
    host.settle(300);
    QQuickItem* view = host.findItem(QStringLiteral("clipboardView"));
    ASSERT_NE(view, nullptr);
    // The view has to use the very object from the map, not make a second model of its own.
    EXPECT_EQ(view->property("model").value<QObject*>(), made.get());
    EXPECT_TRUE(made->property("canPaste").toBool());
    EXPECT_TRUE(loops.seen().isEmpty()) << loops.seen().join(u'\n').toStdString();

    for (const QString& text : {QStringLiteral("alpha"), QStringLiteral("#ff0000")}) {
        // f.service is empty since the move, so the text is put on the fake clipboard directly and
        // the service is settled through app.
        f.clipboard.setContents({{test::UTI::utf8PlainText.toString()}, text, {}, {}, {}});
        app->settle();
    }
    host.settle(300);
    auto* list = made->property("cards").value<QAbstractListModel*>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rowCount(), 2);
    QQuickItem* swatch = host.findItem(QStringLiteral("swatchText"));
    ASSERT_NE(swatch, nullptr);
    EXPECT_TRUE(swatch->isVisible());
    EXPECT_EQ(swatch->property("text").toString(), QStringLiteral("#FF0000"));
    // Without the app's clipboard there is no model.
    services.clipboard.release();
    f.service.reset(app);
    EXPECT_EQ(makeClipboardPanelModel(services, notch), nullptr);
}

// A closed panel releases the tab's view after a while; the view made on the next opening
// shows the row scrolled and the search as they were.
TEST_F(ClipboardViews, AReleasedTabViewComesBackAsItWas) {
    // Fourteen items match the later search for "item" and "alpha" does not, so the search really
    // filters and still leaves a row long enough to scroll.
    for (int i = 0; i < 14; ++i) {
        f.copyText(QStringLiteral("item %1").arg(i));
    }
    f.copyText(QStringLiteral("alpha"));
    NotchServices services;
    services.clipboard = std::move(f.service);
    auto* app = static_cast<AppClipboardService*>(services.clipboard.get());
    NotchViewModel notch{NotchViewModel::Services{.clipboard = app}};
    notch.setTabs(TabPreferences::ordered({NotchTab::home, NotchTab::clipboard}, NotchTab::home));
    notch.setTab(NotchTab::clipboard);
    NotchActions actions{[] {}};
    std::unique_ptr<QObject> made = makeClipboardPanelModel(services, notch);
    ASSERT_NE(made, nullptr);
    QQmlPropertyMap models;
    models.insert(QStringLiteral("clipboard"), QVariant::fromValue<QObject*>(made.get()));
    registerAppQmlTypes();
    test::QmlFixture host;
    corvana::prepareEngine(host.engine());
    // The slot shows its view while "open" is true. keepFor starts at 30000 so that the view can't
    // be released during the first checks; the test lowers it when it wants the release.
    const QByteArray wrapper = R"(
import QtQuick
import Orbly.App
Rectangle {
    width: 640
    height: 190
    color: "black"
    property QtObject viewModel
    property QtObject actions
    property QtObject overlay
    property QtObject panelModels
    property bool open: true
    NotchContentSlot {
        objectName: "slot"
        anchors.fill: parent
        shown: parent.open
        keepFor: 30000
        view: "qrc:/Orbly/App/home/qml/ExpandedPanelView.qml"
        viewModel: parent.viewModel
        actions: parent.actions
        overlay: parent.overlay
        panelModels: parent.panelModels
        notchWidth: 180
        notchHeight: 32
        leftSpace: 230
        rightSpace: 230
    }
})";
    ASSERT_TRUE(host.loadData(wrapper, {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&notch)},
                                        {QStringLiteral("actions"), QVariant::fromValue<QObject*>(&actions)},
                                        {QStringLiteral("overlay"), QVariant::fromValue<QObject*>(&actions.overlay())},
                                        {QStringLiteral("panelModels"), QVariant::fromValue<QObject*>(&models)}}))
        << host.errors().toStdString();
    host.settle(300);
    QQuickItem* slot = host.findItem(QStringLiteral("slot"));
    ASSERT_NE(slot, nullptr);
    // Changes the property and waits up to five seconds for the slot's visibility to follow. It
    // returns false on a timeout, which the callers assert on.
    const auto setOpen = [&](bool open) {
        host.root()->setProperty("open", open);
        return QTest::qWaitFor([&] { return slot->isVisible() == open; }, 5000);
    };
    // A QPointer becomes null when the view is destroyed, which is how the release is noticed
    // below.
    QPointer<QQuickItem> view = host.findItem(QStringLiteral("clipboardView"));
    ASSERT_NE(view, nullptr);
    QQuickItem* row = host.findItem(QStringLiteral("cardRow"));
    ASSERT_NE(row, nullptr);
    // The row must overflow by more than 400, or the scroll below would run past its end.
    ASSERT_GT(row->property("contentWidth").toDouble(), row->width() + 400);
    // Scrolled by hand to the middle, and searching.
    const double start = row->property("contentX").toDouble();
    row->setProperty("contentX", start + 400);
    made->setProperty("query", QStringLiteral("item"));
    host.settle(50);
    ASSERT_EQ(made->property("cards").value<QAbstractListModel*>()->rowCount(), 14);
    // A list view's content may begin at an origin other than 0, and that origin can differ
    // between two views. The distance from it is what can be compared after the reopening. It is
    // measured after the search has settled, as filtering may move the row.
    const double scrolled = row->property("contentX").toDouble() - row->property("originX").toDouble();
    // Makes sure the row isn't back near its start, where a new view would be anyway and the
    // comparison would prove nothing.
    ASSERT_GT(scrolled, 100);

    ASSERT_TRUE(setOpen(false));
    // Closing alone must not destroy the view while the keep time is running.
    EXPECT_NE(view, nullptr);
    // Shortens the wait on the slot that is already closed, so the view goes almost at once.
    slot->setProperty("keepFor", 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, 5000));
    EXPECT_EQ(host.findItem(QStringLiteral("clipboardView")), nullptr);
    // The search text lives in the model, which outlasts the view, so it can be handed to the next
    // one.
    EXPECT_EQ(made->property("query").toString(), QStringLiteral("item"));

    ASSERT_TRUE(setOpen(true));
    host.settle(100);
    QQuickItem* again = host.findItem(QStringLiteral("clipboardView"));
    ASSERT_NE(again, nullptr);
    // The old row was destroyed with its view, so the pointer has to be looked up again before
    // use.
    row = host.findItem(QStringLiteral("cardRow"));
    ASSERT_NE(row, nullptr);
    EXPECT_NEAR(row->property("contentX").toDouble() - row->property("originX").toDouble(), scrolled, 0.5);
    EXPECT_EQ(host.findItem(QStringLiteral("searchField"))->property("text").toString(), QStringLiteral("item"));
    EXPECT_EQ(made->property("cards").value<QAbstractListModel*>()->rowCount(), 14);
    // Gives the service back to the fixture without deleting it, as the model and the notch are
    // still alive here and point at it.
    f.service.reset(static_cast<AppClipboardService*>(services.clipboard.release()));
}

// The row scrolls sideways under an ordinary wheel as under a horizontal one.
TEST_F(ClipboardViews, TheWheelScrollsTheCardRowEitherWay) {
    for (int i = 0; i < 12; ++i) {
        f.copyText(QStringLiteral("item %1").arg(i));
    }
    struct Case {
        const char* name;
        QPoint angleDelta;
    };
    // An angle delta of 120 is one step of an ordinary wheel. Both negative deltas must move the
    // row towards its end, so contentX has to grow in either case.
    for (const Case& c : {Case{"vertical wheel, one step down", {0, -120}},
                          Case{"horizontal wheel, one step right", {-120, 0}}}) {
        SCOPED_TRACE(c.name);
        // Each case loads a view of its own, so the second doesn't begin where the first left the
        // row.
        test::QmlFixture views;
        corvana::prepareEngine(views.engine());
        QVariantMap properties{{QStringLiteral("service"), QVariant::fromValue<QObject*>(f.service.get())},
                               {QStringLiteral("width"), 640},
                               {QStringLiteral("height"), 150}};
        ASSERT_TRUE(views.load(kTabView, properties)) << views.errors().toStdString();
        views.window()->resize(640, 150);
        views.settle(20);
        QQuickItem* row = views.findItem(QStringLiteral("cardRow"));
        ASSERT_NE(row, nullptr);
        ASSERT_GT(row->property("contentWidth").toDouble(), row->width());
        const double start = row->property("contentX").toDouble();
        const QPointF over = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
        // The pixel delta is empty and there is no scroll phase, as with a plain mouse wheel and
        // unlike a touchpad.
        QWheelEvent wheel(over, views.window()->mapToGlobal(over), QPoint(), c.angleDelta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // The timestamps are set by hand: 1000 here and 3000 for the turn back put two seconds
        // between them in event time, however fast the test runs.
        wheel.setTimestamp(1000);
        QCoreApplication::sendEvent(views.window(), &wheel);
        EXPECT_TRUE(QTest::qWaitFor([&] { return row->property("contentX").toDouble() > start + 1; }, 5000))
            << row->property("contentX").toDouble();
        // Back the other way.
        const double moved = row->property("contentX").toDouble();
        // The row must have come to rest first, or the rest of its movement would mix with the
        // turn back.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !row->property("moving").toBool(); }, 5000));
        QWheelEvent back(over, views.window()->mapToGlobal(over), QPoint(), -c.angleDelta, Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        back.setTimestamp(3000);
        QCoreApplication::sendEvent(views.window(), &back);
        EXPECT_TRUE(QTest::qWaitFor([&] { return row->property("contentX").toDouble() < moved - 1; }, 5000))
            << row->property("contentX").toDouble();
    }
}

// The icon theme of the process for one test, put back afterwards.
class IconThemeFor {
public:
    // The current settings are read in the initialiser list, before the body changes them. The
    // name is set as both theme and fallback theme and the fallback paths are emptied, so an icon
    // can't come from another theme of the machine.
    IconThemeFor(const QString& name, const QStringList& searchPaths)
        : name_(QIcon::themeName()), fallback_(QIcon::fallbackThemeName()), paths_(QIcon::themeSearchPaths()),
          fallbackPaths_(QIcon::fallbackSearchPaths()) {
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setFallbackSearchPaths({});
        QIcon::setThemeName(name);
        QIcon::setFallbackThemeName(name);
    }
    // QIcon's theme settings belong to the whole process, so without this later tests would look
    // for icons in a folder that has been deleted.
    ~IconThemeFor() {
        QIcon::setThemeSearchPaths(paths_);
        QIcon::setFallbackSearchPaths(fallbackPaths_);
        QIcon::setThemeName(name_);
        QIcon::setFallbackThemeName(fallback_);
    }

private:
    QString name_, fallback_;
    QStringList paths_, fallbackPaths_;
};

// The file card draws the theme's icon for the file's type; in a session without an icon
// theme, the files kind's own symbol instead of an empty square.
TEST_F(ClipboardViews, FileCardDrawsTheThemeIconOrElseItsKindsSymbol) {
    f.copy({{ClipboardPolicy::UTI::fileURL.toString()}, {}, {}, {}, QList<QUrl>{QUrl::fromLocalFile("/tmp/report.pdf")}});
    const ClipboardItem files = f.service->history().items().front();
    ASSERT_EQ(files.kind(), ClipboardContent::Kind::files);

    // A theme of one icon: the one the card asks for.
    QTemporaryDir themes;
    ASSERT_TRUE(themes.isValid());
    // The folder has to exist before the index and the picture are written, as neither QFile nor
    // QImage creates it.
    QDir(themes.path()).mkpath(QStringLiteral("orbly-test/32x32/mimetypes"));
    QFile index(themes.filePath(QStringLiteral("orbly-test/index.theme")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // The index names one directory, and the section of the same name describes it. An icon in a
    // directory that isn't listed would not be found.
    index.write("[Icon Theme]\nName=orbly-test\nDirectories=32x32/mimetypes\n\n"
                "[32x32/mimetypes]\nSize=32\nContext=MimeTypes\nType=Fixed\n");
    // Closing writes out the buffered text before the icon loader reads the file.
    index.close();
    QImage square(32, 32, QImage::Format_ARGB32);
    square.fill(Qt::red);
    // The name comes from the same rule the card uses, so the picture is found whatever name that
    // rule gives for a PDF.
    const QString iconName = ClipboardViewRules::fileIconName(QStringLiteral("/tmp/report.pdf"));
    ASSERT_TRUE(square.save(themes.filePath(QStringLiteral("orbly-test/32x32/mimetypes/%1.png").arg(iconName))));

    struct Case {
        const char* name;
        QString theme;
        bool themeIcon;
    };
    // Both cases search the same folder and differ in the theme name alone. The second name has no
    // folder there, which stands for a session without icons.
    for (const Case& c : {Case{"a theme with the icon", QStringLiteral("orbly-test"), true},
                          Case{"no icon theme", QStringLiteral("orbly-no-such-theme"), false}}) {
        SCOPED_TRACE(c.name);
        // Declared before the card so that the theme is put back after the card is gone.
        IconThemeFor theme(c.theme, {themes.path()});
        test::QmlFixture card;
        corvana::prepareEngine(card.engine());
        ASSERT_TRUE(card.load(kCard, {{QStringLiteral("service"), QVariant::fromValue<QObject*>(f.service.get())},
                                      {QStringLiteral("itemId"), offscreenIdOf(files)}}))
            << card.errors().toStdString();
        card.window()->resize(136, 104);
        card.settle(20);
        QQuickItem* icon = card.findItem(QStringLiteral("fileIcon"));
        QQuickItem* symbol = card.findItem(QStringLiteral("fileSymbol"));
        ASSERT_NE(icon, nullptr);
        ASSERT_NE(symbol, nullptr);
        // Exactly one of the two may be visible: the icon with the theme, the symbol without it.
        EXPECT_EQ(icon->isVisible(), c.themeIcon);
        EXPECT_EQ(symbol->isVisible(), !c.themeIcon);
        if (!c.themeIcon) {
            const QString glyph = corvana::CorvanaSymbols().glyph(QStringLiteral("doc"));
            ASSERT_FALSE(glyph.isEmpty());
            EXPECT_EQ(symbol->property("text").toString(), glyph);
            // A width above 0 shows that the symbol takes up room and isn't an empty text.
            EXPECT_GT(symbol->width(), 0);
        }
    }
}

TEST_F(ClipboardViews, HistoryOffIsTheWholeTab) {
    f.copyText(QStringLiteral("alpha"));
    // The first argument switches the history. It is off before the view loads, so the tab must
    // start in this state even though something was copied earlier.
    f.service->applyPreferences(false, false, ClipboardRetention::day, true);
    ASSERT_TRUE(load(kTabView, {}, {640, 150})) << fixture.errors().toStdString();
    EXPECT_TRUE(shown("historyOffState"));
    EXPECT_EQ(item("historyOffState")->property("title").toString(), QStringLiteral("Clipboard history is off"));
    EXPECT_TRUE(shown("turnOnButton"));
    EXPECT_FALSE(shown("clipboardHeader"));
    QQuickItem* turnOn = item("turnOnButton");
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {},
                      turnOn->mapToScene(QPointF(turnOn->width() / 2, turnOn->height() / 2)).toPoint());
    // The button's effect is checked in the stored settings, where the choice has to end up to
    // last.
    EXPECT_EQ(f.settings.storedValue(OrblyDefaults::clipboardHistoryEnabled), QVariant(true));
}

TEST_F(ClipboardViews, CardsAreOneAccessibleElementWithNamedActions) {
    f.copyText(QStringLiteral("alpha"));
    ASSERT_TRUE(load(kTabView, {}, {640, 150})) << fixture.errors().toStdString();
    QQuickItem* card = item("clipboardCard");
    ASSERT_NE(card, nullptr);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(card);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Button);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("alpha"));
    EXPECT_EQ(element->text(QAccessible::Description), QStringLiteral("Copies to the clipboard"));
    // No children means the texts inside the card aren't offered as separate elements; the card's
    // name and description stand for them.
    EXPECT_EQ(element->childCount(), 0);
    QAccessibleActionInterface* actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    // The order counts: the press action comes first, then the named ones.
    EXPECT_EQ(actions->actionNames(),
              QStringList({QAccessibleActionInterface::pressAction(), QStringLiteral("Pin"), QStringLiteral("Delete")}));
    actions->doAction(QStringLiteral("Pin"));
    EXPECT_TRUE(f.service->history().items().front().isPinned);
    fixture.settle(20);
    // The names are asked for again because they follow the item's state: once pinned, "Pin" gives
    // way to "Unpin".
    EXPECT_TRUE(element->actionInterface()->actionNames().contains(QStringLiteral("Unpin")));
}

TEST_F(ClipboardViews, SecretCardShowsTheMaskAndFlipsWhenKept) {
    f.copyText(kToken);
    const ClipboardItem secret = f.service->history().items().front();
    // The token has to be recognised as a secret, or there is no mask to compare with and the
    // following lines would read an empty value.
    ASSERT_TRUE(secret.secret);
    ASSERT_TRUE(load(kSecretCard, {{QStringLiteral("itemId"), offscreenIdOf(secret)}}, {136, 104}))
        << fixture.errors().toStdString();
    EXPECT_EQ(text("secretTitle"), QStringLiteral("Possible secret"));
    EXPECT_EQ(text("secretMasked"), secret.secret->masked);
    // Guards against a mask that merely adds to the token and leaves it readable.
    EXPECT_FALSE(text("secretMasked").contains(kToken));
    // However long, the mask stays one line cut in the middle.
    EXPECT_EQ(item("secretMasked")->property("maximumLineCount").toInt(), 1);
    EXPECT_EQ(item("secretMasked")->property("elide").toInt(), int(Qt::ElideMiddle));
    EXPECT_TRUE(shown("keepButton"));
    EXPECT_FALSE(shown("keptRow"));
    QQuickItem* keep = item("keepButton");
    QTest::mouseClick(fixture.window(), Qt::LeftButton, {},
                      keep->mapToScene(QPointF(keep->width() / 2, keep->height() / 2)).toPoint());
    fixture.settle(20);
    EXPECT_TRUE(f.service->history().items().front().secret->kept);
    EXPECT_FALSE(shown("keepButton"));
    EXPECT_TRUE(shown("keptRow"));
    EXPECT_EQ(text("keptText"), QStringLiteral("Removed after 60 s"));
    // The secret card is the root of this view, so the accessible element is asked from the root.
    // Its list holds no press action, unlike that of an ordinary card.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(fixture.root());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->actionInterface()->actionNames(), QStringList({"Clear Clipboard", "Copy"}));
}

TEST_F(ClipboardViews, SettingsRowsFollowTheHistorySwitch) {
    ASSERT_TRUE(load(kSettingsRows, {{QStringLiteral("historyEnabled"), false}}, {520, 200}))
        << fixture.errors().toStdString();
    EXPECT_FALSE(item("historySizePicker")->isEnabled());
    EXPECT_FALSE(item("detectSecretsToggle")->isEnabled());
    // Pasting doesn't depend on the history, so its row stays usable while the size and secret
    // settings are greyed out.
    EXPECT_TRUE(item("pasteRow")->isEnabled());
    EXPECT_EQ(text("pasteLabel"), QStringLiteral("Paste with Alt-click"));
    EXPECT_TRUE(shown("allowAccessibility"));
    EXPECT_FALSE(item("allowAccessibilityButton")->isEnabled());
    EXPECT_EQ(text("allowAccessibilityButton"), QStringLiteral("Allow Accessibility\u2026"));
    auto* rows = fixture.root()->property("model").value<QObject*>();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->property("accessHelp").toString(),
              QStringLiteral("Needs Accessibility access to send Ctrl+V to the app you're in."));

    fixture.root()->setProperty("historyEnabled", true);
    fixture.settle(20);
    EXPECT_TRUE(item("historySizePicker")->isEnabled());
    EXPECT_TRUE(item("detectSecretsToggle")->isEnabled());

    // The permission is changed outside the view, which isn't told. The signal on the next line
    // plays the part of the user coming back to the app, upon which the rows have to read the
    // permission again.
    f.keys.trusted = true;
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    fixture.settle(20);
    EXPECT_TRUE(shown("pasteOn"));
    EXPECT_EQ(text("pasteOn"), QStringLiteral("On"));
    EXPECT_FALSE(shown("allowAccessibility"));
}

// Pictures of the tab and the secret card, drawn at a fixed moment on the notch's black.
class ClipboardSnapshots : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        f.start();
        registerClipboardQmlTypes();
        corvana::prepareEngine(engine);
        // The ages on the cards are counted from this moment, 1'700'000'420. Items copied at
        // 1'700'000'000, 060, 120 and 300 seconds are then 7, 6, 5 and 2 minutes old in each run,
        // so the pictures don't change with the real time.
        NotchLook::shared().setSnapshotDate(QDateTime::fromSecsSinceEpoch(1'700'000'000 + 420));
    }
    // The look is shared by the whole process, so the fixed date must not stay behind for other
    // tests.
    void TearDown() override { NotchLook::shared().setSnapshotDate({}); }

    // Wraps the named view in a black rectangle, renders it and compares it with the stored
    // picture of that name. The ASSERTs leave this helper alone, not the calling test, so the test
    // goes on with its next picture after a failure.
    void check(const char* view, const QString& extra, const QString& name, double width, double height) {
        QQmlComponent component(&engine);
        // The view's type goes in for %1 and additional property lines for %2. The margin of 8 on
        // each side counts towards the size: a picture of 152 by 120 leaves the view 136 by 104.
        component.setData(QStringLiteral(R"(
import QtQuick
import Orbly.App
Rectangle {
    property QtObject service
    color: "black"
    %1 {
        anchors.fill: parent
        anchors.margins: 8
        service: parent.service
        %2
    }
})")
                              .arg(QString::fromLatin1(view), extra)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/orbly-test/Snapshot.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        const QImage fresh = corvana::CorvanaSnapshot::renderToImage(
            component, {{QStringLiteral("service"), QVariant::fromValue<QObject*>(f.service.get())}}, true, width,
            height, 0.3);
        ASSERT_EQ(fresh.size(), QSize(int(width), int(height)));
        // The comparison returns a description of the difference; an empty one means the pictures
        // match.
        const QString failure = test::compareWithReference(fresh, QStringLiteral(ORBLY_REFERENCE_DIR),
                                                           name + QStringLiteral(".png"), "ORBLY_UPDATE_REFERENCES");
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    // Declared before the engine so that the engine, and what it holds of the views, goes first
    // and the service last.
    ClipboardFixture f;
    QQmlEngine engine;
};

TEST_F(ClipboardSnapshots, TabWithFourCardsAndItsEmptyStates) {
    // The two empty pictures come first, while nothing has been copied yet: history off, then on
    // with no items.
    f.service->applyPreferences(false, false, ClipboardRetention::day, true);
    check("ClipboardView", {}, QStringLiteral("clipboard-history-off"), 640, 150);
    f.service->applyPreferences(true, false, ClipboardRetention::day, true);
    check("ClipboardView", {}, QStringLiteral("clipboard-empty"), 640, 150);

    // The clock is moved before each copy, as an item's time is taken when it is copied.
    f.clock->setNow(1'700'000'000);
    // One text with a line break, a letter outside ASCII and markup shows in the picture that all
    // three are drawn as typed.
    f.copyText(QStringLiteral("Meeting notes:\nbring the Zoë slides <b>not bold</b>"));
    f.clock->setNow(1'700'000'060);
    f.copyText(QStringLiteral("$ git status --short"));
    f.clock->setNow(1'700'000'120);
    f.copyText(QStringLiteral("https://example.org/docs/page.html"));
    f.clock->setNow(1'700'000'300);
    f.copyText(QStringLiteral("#45E3D3"));
    f.service->togglePin(f.service->history().items().back().id);
    check("ClipboardView", {}, QStringLiteral("clipboard-four-cards"), 640, 150);

    // Comes last because the filter stays set on the service and would hide the four cards from a
    // picture taken after it.
    f.service->setFilter({QStringLiteral("nothing like it"), ClipboardScope::all});
    check("ClipboardView", {}, QStringLiteral("clipboard-no-match"), 640, 150);
}

TEST_F(ClipboardSnapshots, KeptSecretCard) {
    f.clock->setNow(1'700'000'000);
    f.copyText(kToken);
    const ClipboardItem secret = f.service->history().items().front();
    ASSERT_TRUE(secret.secret);
    // Marked as kept before the view is made, so the picture shows the kept row from the start and
    // no click is needed.
    f.service->keepSecret(secret.id);
    check("ClipboardSecretCard", QStringLiteral("itemId: \"%1\"").arg(offscreenIdOf(secret)),
          QStringLiteral("clipboard-kept-secret"), 152, 120);
}

}  // namespace
}  // namespace orbly
