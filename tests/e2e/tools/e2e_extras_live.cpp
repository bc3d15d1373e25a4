// The translation and statistics cards with their real backends, in the real overlay on
// an X display, for the end-to-end scripts.
//   e2e_extras_live translate <target>
//     translates the text on the clipboard with apertium and libexttextcat; prints
//     "phase <name>" on each change, then "source <name>", "title <header>" and
//     "result <text>" or "message <text>" once it ends, then quits.
//   e2e_extras_live stats
//     shows the statistics card with the /proc sampler; prints "glance <seconds since its
//     first sample> <cpu> <memory total> <disk total>" once all three are there, then quits.
// Quits with status 2 when nothing ends within 60 s.
#include "app/compose/app_qml_types.h"
#include "app/extras/extras_card_model.h"
#include "app/extras/extras_overlay.h"
#include "app/extras/extras_stats_sampler.h"
#include "app/extras/extras_translation.h"
#include "app/shell/capture_shield.h"
#include "app/shell/notch_view_model.h"
#include "corvana/ui/corvana_qml_api.h"
#include "corvana/ui/corvana_theme_store.h"
#include "kit/extras/translate_text.h"
#include "kit/foundation/clock.h"
#include "kit/foundation/settings_store.h"
#include "platform/clipboard/qt_system_clipboard.h"
#include "platform/input/x11_pointer_monitor.h"
#include "platform/panel/x11_panel_window_system.h"
#include "platform/screens/screen_service.h"

#include <QApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QTimer>

#include <cstdio>
#include <optional>

using namespace orbly;
namespace {
void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    const QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty() || (args[0] == u"translate" && args.size() < 2)) {
        say(QStringLiteral("usage: e2e_extras_live translate <target> | stats"));
        return 64;
    }

    MemorySettingsStore settings;
    corvana::CorvanaThemeStore theme(settings);
    platform::QtScreenService screens;
    platform::X11PanelWindowSystem panels;
    platform::X11PointerMonitor pointer;
    (void)pointer.start();
    CaptureShield shield(settings, panels);
    QQmlEngine engine;
    registerAppQmlTypes();
    corvana::prepareEngine(engine);
    corvana::CorvanaThemeStore::attach(engine, theme);

    const Rect screen = screens.screens().empty() ? Rect{0, 0, 1280, 800} : screens.screens().front().frame;
    const double midX = screen.x + screen.width / 2;
    const double top = screen.maxY();
    NotchGeometry geometry;
    geometry.notchRect = {midX - 50, top - 32, 100, 32};
    geometry.earsRect = {midX - 120, top - 32, 240, 32};
    geometry.hoverRect = {midX - 80, top - 50, 160, 50};
    geometry.liveActivityRect = {midX - 160, top - 70, 320, 70};
    geometry.expandedRect = {midX - 320, top - 200, 640, 200};
    geometry.windowFrame = {midX - 320, top - 200, 640, 200};
    NotchViewModel model{NotchViewModel::Services{}};
    model.setGeometry(geometry);

    auto clock = SystemClock::shared();
    auto* sampler = new ExtrasStatsSampler({std::make_shared<ProcStatsReaders>(), clock, {}, {}});
    ExtrasOverlay::Environment env;
    env.screens = &screens;
    env.panels = &panels;
    env.shield = &shield;
    env.pointer = &pointer;
    env.engine = &engine;
    env.stats.reset(sampler);
    ExtrasOverlay overlay(std::move(env));
    overlay.setModel(&model);

    QTimer::singleShot(60'000, [] { QCoreApplication::exit(2); });
    std::unique_ptr<ExtrasTranslationJob> job;
    // From the sampler's first sample, which the card's showing starts: the card's views load
    // first, slowly on a busy machine.
    std::optional<double> started;

    if (args[0] == u"stats") {
        QObject::connect(sampler, &ExtrasStatsSampler::glanceChanged, [&] {
            const SystemStats::Glance glance = sampler->glance();
            if (!started) {
                started = clock->uptime();
            }
            if (!glance.cpu || !glance.memory || !glance.disk) {
                return;
            }
            say(QStringLiteral("glance %1 %2 %3 %4")
                    .arg(clock->uptime() - *started, 0, 'f', 3)
                    .arg(*glance.cpu, 0, 'f', 4)
                    .arg(glance.memory->total)
                    .arg(glance.disk->total));
            QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        });
        overlay.show(ExtrasCard::statsCard());
    } else {
        auto clipboard = platform::QtSystemClipboard::create();
        const std::optional<QString> text = TranslateText::prepare(clipboard->string());
        if (!text) {
            say(QStringLiteral("nothing to translate"));
            return 1;
        }
        job = std::make_unique<ExtrasTranslationJob>(*text, args[1], TranslateText::Source::clipboard,
                                                     ExtrasTranslationJob::Services{});
        QObject::connect(job.get(), &ExtrasTranslationJob::phaseChanged, [&] {
            say(QStringLiteral("phase ") + job->phaseName());
            if (job->phase() != ExtrasTranslationJob::Phase::done &&
                job->phase() != ExtrasTranslationJob::Phase::failed) {
                return;
            }
            // Once the card has drawn the end.
            QTimer::singleShot(200, [&] {
                auto* runner = overlay.cardModel() ? overlay.cardModel()->translation() : nullptr;
                say(QStringLiteral("source ") + job->detectedSourceText());
                say(QStringLiteral("title ") + (runner ? runner->headerTitle() : QString()));
                if (job->phase() == ExtrasTranslationJob::Phase::done) {
                    say(QStringLiteral("result ") + job->payload().simplified());
                } else {
                    say(QStringLiteral("message ") + (runner ? runner->message() : job->payload()));
                }
                QCoreApplication::quit();
            });
        });
        overlay.show(ExtrasCard::translationCard(job.get()));
        job->start();
    }
    const int status = QApplication::exec();
    return status;
}
