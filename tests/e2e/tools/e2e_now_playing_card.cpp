// The now-playing card as the home tab shows it, offscreen, over the real now-playing
// service on the session bus's MPRIS players. With "--any-app" "Show media from any app" is
// on (the now-playing helper follows the players), else only the players' own provider.
// Prints "ready", "info …", "source <reader>" and "elapsed <whole seconds>" on each change
// of the followed track, and reads commands from stdin: "click N" (a synthesised click on
// transport button N), "drag F" (a drag along the scrub bar released at fraction F),
// "actions" (prints "actions " and the card's accessible action names joined by "|"),
// "action NAME" (performs that accessible action), "peek toggle" (play/pause from the ear
// peek's controls), "sources" (prints "sources " and the source list's rows, "<player> =
// <track>" with " *" on the shown one, joined by "|").
#include "app/home/audio_output_service.h"
#include "app/compose/app_qml_types.h"
#include "app/home/app_now_playing_service.h"
#include "app/home/ear_peek_model.h"
#include "app/home/now_playing_card_model.h"
#include "app/home/now_playing_setup.h"
#include "app/shell/morph_shape_item.h"
#include "corvana/ui/corvana_qml_api.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "kit/media/now_playing_settings.h"
#include "platform/audio/fake_audio_objects.h"
#include "platform/mpris/dbus_mpris_client.h"
#include "platform/observers/app_identity.h"
#include "platform/observers/system_events.h"
#include "tests/e2e/tools/stdin_commands.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

using namespace orbly;
using e2e::say;

namespace {

QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

void mouse(QQuickWindow& window, QEvent::Type type, QPointF scene) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, scene, scene, window.mapToGlobal(scene.toPoint()), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

}  // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    platform::DBusMprisClient mpris;
    platform::AppIdentityResolver apps;
    platform::FakeSystemEvents events;
    platform::FakeAudioObjects audio;
    MemorySettingsStore settings;
    const bool anyApp = QCoreApplication::arguments().contains(QStringLiteral("--any-app"));
    settings.setValue(QString(nowPlayingAnyAppKey), anyApp);
    auto service = makeNowPlayingService(mpris, apps, events, settings, *SystemClock::shared());
    AudioOutputService outputs(audio, {});
    NowPlayingCardModel card({*service, outputs, settings, apps, *SystemClock::shared()});
    EarPeekModel peek;
    peek.haptic = nullptr;
    peek.setService(service.get());

    registerAppQmlTypes();
    QQmlEngine engine;
    corvana::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral(R"(
import QtQuick
import Orbly.App
NowPlayingCard { width: 360; height: 104 }
)"),
                      QUrl(QStringLiteral("qrc:/orbly-e2e/Card.qml")));
    auto* root = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&card)}}));
    if (!root) {
        say(QStringLiteral("error %1").arg(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(360, 104);
    root->setParentItem(window.contentItem());
    window.show();

    QObject::connect(service.get(), &NowPlayingService::infoChanged, [&] {
        const auto info = service->info();
        say(info ? QStringLiteral("info %1 playing=%2").arg(info->title).arg(int(info->isPlaying))
                 : QStringLiteral("info none"));
        if (info) {
            say(QStringLiteral("source %1").arg(NowPlayingInfo::toString(info->source)));
            if (info->elapsed) {
                say(QStringLiteral("elapsed %1").arg(qint64(*info->elapsed)));
            }
        }
    });

    e2e::StdinCommands commands([&](const QString& line) {
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(findItem(root, QStringLiteral("playingState")));
        if (verb == QLatin1String("click")) {
            // A change of the track makes the buttons anew, and their row places them only at
            // its next polish, before the next frame: a click sent before then lands where
            // the row has not put them yet, on another button.
            if (QQuickItem* row = findItem(root, QStringLiteral("transport0"))) {
                row->parentItem()->ensurePolished();
            }
            QQuickItem* button = findItem(root, QStringLiteral("transport") + rest);
            if (!button || !button->isVisible()) {
                say(QStringLiteral("error no button %1").arg(rest));
                return;
            }
            const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            mouse(window, QEvent::MouseButtonPress, centre);
            mouse(window, QEvent::MouseButtonRelease, centre);
            say(QStringLiteral("clicked %1").arg(rest));
        } else if (verb == QLatin1String("drag")) {
            QQuickItem* strip = findItem(root, QStringLiteral("scrubStrip"));
            if (!strip || !strip->isVisible()) {
                say(QStringLiteral("error no scrub bar"));
                return;
            }
            const double y = strip->height() / 2;
            const QPointF from = strip->mapToScene(QPointF(strip->width() * 0.8, y));
            const QPointF to = strip->mapToScene(QPointF(strip->width() * rest.toDouble(), y));
            mouse(window, QEvent::MouseButtonPress, from);
            mouse(window, QEvent::MouseMove, (from + to) / 2);
            mouse(window, QEvent::MouseMove, to);
            mouse(window, QEvent::MouseButtonRelease, to);
            say(QStringLiteral("dragged %1").arg(rest));
        } else if (verb == QLatin1String("actions")) {
            say(QStringLiteral("actions ") +
                (element && element->actionInterface() ? element->actionInterface()->actionNames().join(QLatin1Char('|'))
                                                       : QString()));
        } else if (verb == QLatin1String("sources")) {
            // The source list the badge opens: one "<player> — <track>" per row.
            card.toggleList(QStringLiteral("sources"));
            QStringList rows;
            for (const CardListRow& row : card.rows()) {
                rows << row.title + QStringLiteral(" = ") + row.detail.value_or(QString()) +
                            (row.selected ? QStringLiteral(" *") : QString());
            }
            card.closeList();
            say(QStringLiteral("sources ") + rows.join(QLatin1Char('|')));
        } else if (verb == QLatin1String("peek") && rest == QLatin1String("toggle")) {
            peek.togglePlayPause();
            say(QStringLiteral("peeked toggle"));
        } else if (verb == QLatin1String("action") && element && element->actionInterface()) {
            element->actionInterface()->doAction(rest);
            say(QStringLiteral("performed %1").arg(rest));
        }
    });

    service->start();
    say(QStringLiteral("ready"));
    return QCoreApplication::exec();
}
