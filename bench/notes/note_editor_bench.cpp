// A 10,000-line note (about 93 KB: accents, mixed scripts, emoji, task lines, Markdown) in
// the two editors users open it in: the notes tab (ScratchpadView over the real notes
// store) and the call-notes editor (CallNoteEditor over the panel's UI model). Each view is
// in a window of its own, shown and drawn, as the panel has it; times run from the action
// to the window's next drawn frame.
//   open: a short note is shown; then the big note is selected (the notes tab) or loaded
//         (the call note), until it is drawn; "reopen" does it again after the short note;
//   keystroke: one typed character at the end of the big note, until it is drawn (the
//         median and the slowest of 40: accented letters, CJK, emoji);
//   memory: anonymous memory (RssAnon) with the big note open, less with the short one;
//   idle: CPU time used over 2 s with the big note open and nothing happening.
// The floor is a bare TextEdit in a Flickable given the same texts, with nothing of ours.
// Each run is a fresh process; the program starts itself `--runs` times and prints the
// median and the range. Targets: open ≤ 300 ms, a keystroke ≤ 16 ms, memory ≤ 60 MB more
// than a short note, idle 0 (the caret's blink aside).
//
//   cmake --build build --target note_editor_bench
//   # the software renderer
//   QT_QUICK_BACKEND=software build/bin/bench/note_editor_bench --runs 5
//   # Mesa's llvmpipe (OpenGL without a GPU)
//   LIBGL_ALWAYS_SOFTWARE=1 build/bin/bench/note_editor_bench --runs 5
// Both on an X display (Xvfb will do); `--host notes`, `call` or `floor` for one of them.
#include "app/calls/call_note_editor.h"
#include "app/calls/call_notes_ui_model.h"
#include "app/calls/teleprompter_controller.h"
#include "app/compose/app_qml_types.h"
#include "app/productivity/note_views_items.h"
#include "app/productivity/scratchpad_tab_model.h"
#include "app/shell/notch_overlay.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/calls/call_notes_preferences.h"
#include "tests/app/productivity/notes_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace orbly;

const QStringList kWords = {
    QStringLiteral("agenda"),   QStringLiteral("budget"),   QStringLiteral("Zürich"),  QStringLiteral("résumé"),
    QStringLiteral("naïve"),    QStringLiteral("idée"), QStringLiteral("日程"),    QStringLiteral("会議"),
    QStringLiteral("дом"),  QStringLiteral("موعد"),     QStringLiteral("👍"),      QStringLiteral("🚀"),
    QStringLiteral("release"),  QStringLiteral("customer"), QStringLiteral("Straße"),  QStringLiteral("follow-up"),
    QStringLiteral("νέο"),   QStringLiteral("ok"),       QStringLiteral("café"),    QStringLiteral("to"),
};

// 10,000 lines: headings, bullets with time stamps, task lines (some ticked), bold words
// and plain lines, about 93 KB in all (under the notes' 100,000-character limit).
QString bigNote() {
    QString text;
    unsigned state = 7;
    const auto word = [&state] {
        state = state * 1103515245u + 12345u;
        return kWords[(state >> 16) % kWords.size()];
    };
    for (int line = 0; line < 10000; ++line) {
        if (line > 0) {
            text += u'\n';
        }
        switch (line % 10) {
        case 0:
            text += QStringLiteral("## ") + word();
            break;
        case 1:
            text += QStringLiteral("- [14:%1] ").arg(line % 60, 2, 10, QLatin1Char('0')) + word();
            break;
        case 2:
            text += QStringLiteral("- ") + word();
            break;
        case 3:
            text += QStringLiteral("- [ ] ") + word();
            break;
        case 4:
            text += QStringLiteral("- [x] ") + word();
            break;
        case 5:
            text += QStringLiteral("**") + word() + QStringLiteral("**");
            break;
        case 9:
            break;  // a blank line
        default:
            text += word();
            break;
        }
    }
    return text;
}

const QString kShortNote = QStringLiteral("Call Sam about the résumé 👍\n- [ ] budget\n- [x] agenda");

double median(std::vector<double> values) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the action, then the event loop until the window has drawn a frame after it (and,
// when given, one in which `done` holds); the time from the action's start in ms.
double untilDrawn(QQuickWindow* window, const std::function<void()>& action,
                  const std::function<bool()>& done = {}) {
    QEventLoop loop;
    const QMetaObject::Connection connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, &loop,
        [&loop, &done, window] {
            if (!done || done()) {
                loop.quit();
            } else {
                window->update();
            }
        },
        Qt::QueuedConnection);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    action();
    window->update();
    loop.exec();
    QObject::disconnect(connection);
    return timer.nsecsElapsed() / 1e6;
}

// Lets the loop run a while (pending timers, the next frames) without timing anything.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double anonymousMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:")) {
            return line.mid(8).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
}

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

QTextDocument* documentOf(QQuickItem* edit) {
    auto* quick = edit ? edit->property("textDocument").value<QQuickTextDocument*>() : nullptr;
    return quick ? quick->textDocument() : nullptr;
}

// The editor of the selected note is made again for each selection; the one before may
// not be deleted yet. By the visual tree (delegates included).
QQuickItem* findEdit(QQuickItem* under, qsizetype atLeast) {
    for (QQuickItem* child : under->childItems()) {
        if (child->objectName() == QLatin1String("noteTextEdit")) {
            QTextDocument* doc = documentOf(child);
            if (doc && doc->characterCount() > atLeast) {
                return child;
            }
        }
        if (QQuickItem* found = findEdit(child, atLeast)) {
            return found;
        }
    }
    return nullptr;
}

// What a host does: show a note, and the window it is drawn in.
struct Host {
    QQuickWindow* window = nullptr;
    QObject* root = nullptr;
    std::function<void(bool big)> show;
};

// Types characters at the end of the big note, one frame each.
std::vector<double> typeKeys(QQuickWindow* window, QQuickItem* edit) {
    edit->forceActiveFocus();
    QTextDocument* doc = documentOf(edit);
    edit->setProperty("cursorPosition", doc ? doc->characterCount() - 1 : 0);
    settle(200);
    const QStringList keys = {QStringLiteral("é"), QStringLiteral("a"), QStringLiteral("日"), QStringLiteral("ß"),
                              QStringLiteral("🙂"), QStringLiteral(" "), QStringLiteral("ж"), QStringLiteral("ø")};
    std::vector<double> times;
    QString typedAll;
    for (int i = 0; i < 40; ++i) {
        const QString typed = keys[i % keys.size()];
        typedAll += typed;
        times.push_back(untilDrawn(window, [&] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, typed);
            QCoreApplication::sendEvent(window, &press);
            QCoreApplication::sendEvent(window, &release);
        }));
    }
    // A keystroke that went elsewhere would time nothing of the editor's.
    if (!doc || !doc->toRawText().endsWith(typedAll)) {
        QTextStream(stderr) << "the typed keys are not at the note's end\n";
        return {};
    }
    return times;
}

// One measured run of one host in this process: "name value" lines on standard output.
int measure(const QString& hostName) {
    QQmlEngine engine;
    registerAppQmlTypes();
    registerNotesQmlTypes();
    registerCallNotesQmlTypes();
    corvana::prepareEngine(engine);

    const QString big = bigNote();
    QTextStream(stdout) << "note_kb " << big.toUtf8().size() / 1000.0 << "\nnote_utf16 " << big.size() << '\n';
    orbly::testing::NotesFixture notes;
    std::unique_ptr<ScratchpadTabModel> tab;
    QQmlPropertyMap models;
    NotchOverlay overlay;
    CallNotesPreferences prefs;
    TeleprompterController prompter{prefs};
    CallNotesUIModel ui{prompter};

    QQmlComponent component(&engine);
    std::map<QString, QVariant> properties;
    if (hostName == QLatin1String("notes")) {
        notes.setTexts({kShortNote, big});
        tab = std::make_unique<ScratchpadTabModel>(notes.actions());
        models.insert(QStringLiteral("scratchpad"), QVariant::fromValue<QObject*>(tab.get()));
        component.setData(R"(
import QtQuick
import Orbly.App
Window {
    id: win
    width: 560
    height: 150
    color: "black"
    property QtObject panelModels
    property QtObject overlay
    ScratchpadView { anchors.fill: parent; panelModels: win.panelModels; overlay: win.overlay }
})",
                          QUrl(QStringLiteral("qrc:/bench/NotesTab.qml")));
        properties[QStringLiteral("panelModels")] = QVariant::fromValue<QObject*>(&models);
        properties[QStringLiteral("overlay")] = QVariant::fromValue<QObject*>(&overlay);
    } else if (hostName == QLatin1String("floor")) {
        // The floor: a bare TextEdit in a Flickable given the same text.
        ui.setText(kShortNote);
        component.setData(R"(
import QtQuick
Window {
    id: win
    width: 560
    height: 150
    color: "black"
    property QtObject ui
    property bool editorShown: true
    Loader {
        anchors.fill: parent
        active: win.editorShown
        sourceComponent: Component {
            Flickable {
                id: f
                contentWidth: width
                contentHeight: edit.height
                clip: true
                TextEdit { id: edit; objectName: "noteTextEdit"; width: f.width; height: Math.max(implicitHeight, f.height); color: "white"; wrapMode: TextEdit.Wrap; textFormat: TextEdit.PlainText; text: win.ui.text; font.pointSize: 12 }
            }
        }
    }
})",
                          QUrl(QStringLiteral("qrc:/bench/Floor.qml")));
        properties[QStringLiteral("ui")] = QVariant::fromValue<QObject*>(&ui);
    } else {
        ui.setText(kShortNote);
        component.setData(R"(
import QtQuick
import Orbly.App
Window {
    id: win
    width: 408
    height: 300
    color: "#18181b"
    property QtObject ui
    property bool editorShown: true
    // The panel makes the editor when it shows the notes, with the note already loaded.
    Loader {
        anchors.fill: parent
        active: win.editorShown
        sourceComponent: Component { CallNoteEditor { ui: win.ui } }
    }
})",
                          QUrl(QStringLiteral("qrc:/bench/CallNote.qml")));
        properties[QStringLiteral("ui")] = QVariant::fromValue<QObject*>(&ui);
    }
    QVariantMap initial;
    for (const auto& [key, value] : properties) {
        initial.insert(key, value);
    }
    std::unique_ptr<QObject> root(component.createWithInitialProperties(initial));
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        QTextStream(stderr) << component.errorString() << '\n';
        return 1;
    }
    const auto select = [&](bool bigOne) {
        if (tab) {
            tab->select(QString::fromStdString(notes.note(bigOne ? 1 : 0).id.toString()));
        } else {
            // Away and back with the other note, as the panel hides and shows.
            window->setProperty("editorShown", false);
            ui.setText(bigOne ? big : kShortNote);
            window->setProperty("editorShown", true);
        }
    };

    QTextStream out(stdout);
    untilDrawn(window, [window] { window->show(); });
    settle(500);
    const double shortMemory = anonymousMiB();

    // Drawn with the big note in it, styled where it shows (its fifth line is a task line).
    const auto bigShown = [&] {
        QQuickItem* edit = findEdit(window->contentItem(), big.size());
        QTextDocument* doc = documentOf(edit);
        // The floor styles nothing.
        const bool styles = hostName != QLatin1String("floor");
        return doc && (!styles || !doc->findBlockByNumber(4).layout()->formats().isEmpty());
    };
    const double open = untilDrawn(window, [&] { select(true); }, bigShown);
    QQuickItem* edit = findEdit(window->contentItem(), big.size());
    if (!edit) {
        QTextStream(stderr) << "the big note is not in the editor\n";
        return 1;
    }
    settle(1000);
    const double bigMemory = anonymousMiB();
    // Idle with the keyboard in the editor (its caret blinking), as after opening.
    window->requestActivate();
    edit->forceActiveFocus();
    settle(1000);
    const double cpuBefore = cpuMs();
    settle(2000);
    const double idle = cpuMs() - cpuBefore;

    const bool focused = edit->hasActiveFocus() && window->isActive();
    const std::vector<double> keys = typeKeys(window, edit);
    if (keys.empty()) {
        return 1;
    }
    untilDrawn(window, [&] { select(false); });
    settle(300);
    const double reopen = untilDrawn(window, [&] { select(true); }, bigShown);

    out << "open " << open << '\n'
        << "reopen " << reopen << '\n'
        << "keystroke " << median(keys) << '\n'
        << "keystroke_slowest " << *std::max_element(keys.begin(), keys.end()) << '\n'
        << "memory_mib " << (bigMemory - shortMemory) << '\n'
        << "idle_cpu_ms " << idle << '\n'
        << "idle_focused " << (focused ? 1 : 0) << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype measureAt = args.indexOf(QStringLiteral("--measure"));
    if (measureAt >= 0 && measureAt + 1 < args.size()) {
        return measure(args[measureAt + 1]);
    }
    int runs = 5;
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size()) {
        runs = std::max(1, args[at + 1].toInt());
    }
    QStringList hosts = {QStringLiteral("notes"), QStringLiteral("call"), QStringLiteral("floor")};
    if (const qsizetype at = args.indexOf(QStringLiteral("--host")); at >= 0 && at + 1 < args.size()) {
        hosts = {args[at + 1]};
    }
    QTextStream out(stdout);
    out << "platform " << QGuiApplication::platformName() << ", renderer "
        << (qEnvironmentVariable("QT_QUICK_BACKEND").isEmpty() ? QStringLiteral("default (rhi)")
                                                              : qEnvironmentVariable("QT_QUICK_BACKEND"))
        << '\n';
    for (const QString& host : hosts) {
        std::map<QString, std::vector<double>> figures;
        for (int run = 0; run < runs; ++run) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), host});
            child.waitForFinished(600000);
            for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> parts = line.split(' ');
                if (parts.size() == 2) {
                    figures[QString::fromLatin1(parts[0])].push_back(parts[1].toDouble());
                }
            }
        }
        for (auto& [name, values] : figures) {
            const auto [low, high] = std::minmax_element(values.begin(), values.end());
            out << host << ' ' << name << ": " << median(values) << " (" << *low << "–" << *high << ")\n";
        }
        out.flush();
    }
    return 0;
}
