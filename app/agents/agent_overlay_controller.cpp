/*
 * Keeps one panel under the notch in step with what the agent service wants shown. Changes in the
 * service, the notch or the settings queue an update, which either hides the panel or passes the
 * display to the view model, sizes and places the panel, and fades it in when the content is new.
 * Answers and dismissals come back from the view through the view model's callbacks and go to the
 * same service. start() wires all this and stop() undoes it; the panel is built at the first
 * showing and then kept, even across a stop.
 */
#include "app/agents/agent_overlay_controller.h"

#include "app/agents/agent_hooks_installer.h"
#include "app/shell/capture_shield.h"
#include "app/shell/notch_controller.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "kit/agents/agent_overlay_layout.h"
#include "kit/agents/hook_install_manifest.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/settings_store.h"
#include "platform/feedback/screen_reader.h"
#include "platform/observers/workspace.h"
#include "platform/platform.h"
#include "platform/screens/screen_service.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

namespace orbly {

namespace {

// Same text as AgentHooksInstaller::hooksActiveKey; the two must stay equal, or an install would
// switch a key that nobody here reads.
const QString kHooksActive = QStringLiteral("agentHooksActive");
const QString kShowWorking = QStringLiteral("agentShowWorking");
const QUrl kView(QStringLiteral("qrc:/Orbly/App/agents/qml/AgentOverlayView.qml"));

// The screen's half-open rectangle, as window systems test points.
bool screenContains(const Rect& rect, Point point) {
    // With screens spanning x 0 to 1920 and 1920 to 3840, a point at x = 1920 belongs to the
    // second alone, so neighbours never both claim it.
    return rect.minX() <= point.x && point.x < rect.maxX() && rect.minY() <= point.y && point.y < rect.maxY();
}

// No app folder and a file that can't be opened both give nothing; an empty file gives an empty
// array instead.
std::optional<QByteArray> readManifest(const PathEnvironment& paths) {
    const auto folder = AgentHooksInstaller::supportDirectory(paths);
    if (!folder) {
        return std::nullopt;
    }
    QFile file(QString::fromStdString((*folder / std::string(AgentHookManifest::fileName)).string()));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

}  // namespace

// service_ is built from env_, so env_ has to stay declared before it. Nothing is connected here;
// that waits for start().
AgentOverlayController::AgentOverlayController(NotchViewModel& model, Environment environment, QObject* parent)
    : QObject(parent), model_(model), env_(std::move(environment)), service_(env_.service) {
    if (!env_.anchorView) {
        // The provider is looked up at each call, not once here, so one that is set or replaced
        // later still counts.
        env_.anchorView = [] { return notchHostViewProvider()(); };
    }
    const QPointer<AgentOverlayController> self(this);
    viewModel_.onAnswer = [self](std::uint64_t id, AgentDecision decision) {
        if (self) {
            self->answer(id, decision);
        }
    };
    viewModel_.onDismiss = [self] {
        if (self) {
            self->dismiss();
        }
    };
}

// Runs while the members are still alive, so the service is stopped and the panel taken down
// before either is destroyed.
AgentOverlayController::~AgentOverlayController() {
    stop();
}

void AgentOverlayController::start() {
    if (started_) {
        return;
    }
    // Without this guard a second start() would double every connection.
    started_ = true;
    const QPointer<AgentOverlayController> self(this);
    // Both callbacks are in place before defaultsChanged() below can switch the service on, so its
    // first request already finds them.
    service_.canPresent = [self] { return self && self->canPresent(); };
    service_.onNewApproval = [self](const PendingApproval& approval) {
        if (self) {
            self->announce(approval);
        }
    };
    // The connections are kept so that stop() can cut them. Those made to the view in makePanel()
    // are not in the list; scheduleUpdate's check of started_ covers them.
    cancellables_.push_back(
        connect(&service_, &AgentActivityService::displayChanged, this, &AgentOverlayController::scheduleUpdate));
    cancellables_.push_back(
        connect(&model_, &NotchViewModel::presentationChanged, this, &AgentOverlayController::scheduleUpdate));
    cancellables_.push_back(
        connect(&model_, &NotchViewModel::geometryChanged, this, &AgentOverlayController::scheduleUpdate));
    cancellables_.push_back(
        connect(&model_, &NotchViewModel::earsVisibleChanged, this, &AgentOverlayController::scheduleUpdate));
    if (env_.settings) {
        cancellables_.push_back(
            connect(env_.settings, &SettingsStore::changed, this, &AgentOverlayController::defaultsChanged));
    }
    if (env_.workspace) {
        // Goes to update() without the queue and so past the started_ check; only cutting the
        // connection in stop() ends it.
        cancellables_.push_back(connect(env_.workspace, &platform::Workspace::activeSpaceDidChange, this,
                                        &AgentOverlayController::update));
    }
    if (env_.settings) {
        // The write is itself a change, which runs defaultsChanged; it runs again below
        // for a value that did not change.
        const auto manifest = AgentHookManifest::decode(readManifest(env_.paths));
        // The manifest overrules the stored value: one recorded entry stores true, an empty list
        // stores false.
        env_.settings->setValue(kHooksActive, !manifest.entries.empty());
    }
    defaultsChanged();
}

void AgentOverlayController::stop() {
    if (!started_) {
        return;
    }
    started_ = false;
    // Cut before the service stops, so a display change made while stopping queues no update. One
    // already queued finds started_ false and does nothing.
    for (const auto& connection : cancellables_) {
        disconnect(connection);
    }
    cancellables_.clear();
    service_.stop();
    if (panel_) {
        panel_->orderOut();
    }
    // Makes the first showing after a restart count as new content, with its own fade.
    lastShown_.reset();
}

// Without a settings store the service is left as it is, neither switched on nor off.
void AgentOverlayController::defaultsChanged() {
    if (!env_.settings) {
        return;
    }
    // Absent or not a boolean: shown.
    const QVariant raw = env_.settings->value(kShowWorking);
    const bool showWorking = raw.typeId() == QMetaType::Bool ? raw.toBool() : true;
    // This slot isn't told which key changed, so it publishes only when the value really differs.
    if (showWorking != service_.showWorking()) {
        service_.setShowWorking(showWorking);
        service_.publish();
    }
    // Comes last, so the service already has the right showWorking value when it becomes active.
    service_.setActive(env_.settings->boolValue(kHooksActive));
}

// Mirrors update(), which hides the panel when there is no geometry: a request accepted then would
// have no card to answer it on.
bool AgentOverlayController::canPresent() const {
    return model_.geometry().has_value();
}

void AgentOverlayController::announce(const PendingApproval& approval) {
    model_.look().performHaptic(platform::HapticPattern::generic);
    const auto name = displayName(approval.key.agent);
    const QString agent = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // Two whole sentences, so an empty project leaves no dangling "in" and translators can order
    // the words freely.
    const QString text = approval.project.isEmpty()
                             ? L10n::format(QStringLiteral("%@ wants to use %@"), {agent, approval.tool})
                             : L10n::format(QStringLiteral("%@ wants to use %@ in %@"), {agent, approval.tool, approval.project});
    if (env_.screenReader) {
        env_.screenReader->announce(text);
    }
}

void AgentOverlayController::answer(std::uint64_t id, AgentDecision decision) {
    service_.answer(id, decision);
}

void AgentOverlayController::dismiss() {
    service_.board().dismissPeek();
    // The board was changed directly, so the service has to publish for the display to follow.
    service_.publish();
}

void AgentOverlayController::scheduleUpdate() {
    // Hopped, so the update reads every value after it was stored; bursts run it once.
    if (updateQueued_) {
        return;
    }
    updateQueued_ = true;
    // Passing this as the context drops the queued call if the controller is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before update() runs, so a change that the update itself sets off queues
            // another pass and isn't lost.
            updateQueued_ = false;
            if (started_) {
                update();
            }
        },
        Qt::QueuedConnection);
}

// Decides whether a showing needs a fade. An approval is matched by id alone, so a queue growing
// from 1 to 2 doesn't fade the card again; a peek is compared by value.
bool AgentOverlayController::sameContent(const AgentDisplay& shown, const std::optional<AgentDisplay>& last) {
    if (!last) {
        return false;
    }
    if (const auto* approval = shown.get<AgentDisplay::Approval>()) {
        const auto* before = last->get<AgentDisplay::Approval>();
        return before && before->approval.id == approval->approval.id;
    }
    if (const auto* peek = shown.get<AgentDisplay::Peek>()) {
        const auto* before = last->get<AgentDisplay::Peek>();
        return before && before->peek == peek->peek;
    }
    // Any working chip equals any other: a new count or project changes its text in place.
    return last->get<AgentDisplay::Working>() != nullptr;
}

void AgentOverlayController::update() {
    const auto& display = service_.display();
    const auto& geometry = model_.geometry();
    // An open notch panel hides even an approval. Its closing changes the presentation, which
    // queues the update that brings the card back.
    if (!display || !geometry || model_.presentation() == NotchPresentation::expanded) {
        hide();
        return;
    }
    const bool isApproval = display->get<AgentDisplay::Approval>() != nullptr;
    if (!isApproval) {
        // Peeks and the chip only beside a notch that is on screen.
        QQuickItem* anchor = env_.anchorView ? env_.anchorView() : nullptr;
        if (!anchor || !anchor->window() || !anchor->window()->isVisible()) {
            hide();
            return;
        }
    }
    NotchPanel& panel = makePanel();
    // Must be compared before lastShown_ is overwritten, or every showing would look unchanged.
    const bool same = sameContent(*display, lastShown_);
    lastShown_ = display;
    viewModel_.setDisplay(display);

    Size fitting{viewModel_.contentWidth(), 0};
    // Read after setDisplay(), so the view has been told of the new content. Without a view the
    // size is the model's width and no height.
    if (view_) {
        fitting = {view_->property("fittingWidth").toDouble(), view_->property("fittingHeight").toDouble()};
    }
    // The screen holding the notch's centre bounds the panel; if none does, or there is no screen
    // service, the notch window's own frame stands in.
    const Point centre{geometry->notchRect.midX(), geometry->notchRect.midY()};
    Rect screen = geometry->windowFrame;
    if (env_.screens) {
        for (const auto& info : env_.screens->screens()) {
            if (screenContains(info.frame, centre)) {
                screen = info.frame;
                break;
            }
        }
    }
    const double anchorY = AgentOverlayLayout::anchorY(*geometry, model_.presentation(), model_.earsVisible());
    const Rect frame = AgentOverlayLayout::frame(fitting, geometry->notchRect.midX(), anchorY, screen, margin);
    const platform::ScreenCoordinates coordinates = env_.screens ? env_.screens->coordinates() : platform::ScreenCoordinates{};
    const QRect pixels = coordinates.toDesktopPixels(frame);
    panel.setGeometry(pixels);
    // Clicks pass through the working chip to what lies beneath. A card or peek takes them over
    // its whole area, given from the panel's own corner and not in desktop position.
    if (display->get<AgentDisplay::Working>()) {
        panel.setIgnoresMouseEvents(true);
    } else {
        panel.setIgnoresMouseEvents(false, QRect(QPoint(0, 0), pixels.size()));
    }
    // Position and mouse handling were refreshed above, so a moved notch shifts the panel without
    // a new fade. A hidden panel fades in even with the same content.
    if (same && panel.isVisible()) {
        return;
    }
    ++fadeCount_;
    viewModel_.requestFadeIn();
    panel.orderFront();
}

// The view model keeps its last display, so only the window goes; clearing lastShown_ makes the
// next showing fade in.
void AgentOverlayController::hide() {
    lastShown_.reset();
    if (panel_ && panel_->isVisible()) {
        panel_->orderOut();
    }
}

NotchPanel& AgentOverlayController::makePanel() {
    if (panel_) {
        return *panel_;
    }
    // panels and shield are dereferenced, so both must be set before the first showing. The 10 by
    // 10 size is a placeholder that update() replaces at once.
    panel_ = std::make_unique<NotchPanel>(QRect(0, 0, 10, 10), *env_.panels, *env_.shield);
    panel_->setTitle(L10n::string(QStringLiteral("Coding Agents")));
    if (env_.engine) {
        // The view reads viewModel_ through a bare pointer; being declared before panel_, the
        // model is destroyed after it.
        view_ = NotchHostingView::install(*panel_, *env_.engine, kView,
                                          {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&viewModel_)}});
        // The signals are found by name at run time, since QQuickItem doesn't declare them; the
        // receivers must therefore stay declared as slots.
        if (view_) {
            // Text settles its size once laid out at its width: the frame follows.
            connect(view_, SIGNAL(fittingWidthChanged()), this, SLOT(scheduleUpdate()));
            connect(view_, SIGNAL(fittingHeightChanged()), this, SLOT(scheduleUpdate()));
            connect(view_, SIGNAL(surfaceChanged()), this, SLOT(followSurface()));
            // The surface may have been set before the connection existed, so it is fetched once
            // by hand.
            followSurface();
        }
    }
    return *panel_;
}

void AgentOverlayController::followSurface() {
    if (panel_ && view_) {
        panel_->setOutlineItem(view_->property("surface").value<QQuickItem*>());
    }
}

// The services are borrowed and must outlive the overlay. The anchor is left empty, so the
// constructor supplies the notch's own.
std::unique_ptr<ActivityCompanion> makeAgentOverlay(platform::Platform& platform, NotchViewModel& model,
                                                    CaptureShield& shield, QQmlEngine* engine) {
    AgentOverlayController::Environment environment;
    environment.settings = &platform.settings();
    environment.screens = &platform.screens();
    environment.panels = &platform.panels();
    environment.shield = &shield;
    environment.workspace = &platform.workspace();
    environment.screenReader = &platform.screenReader();
    environment.engine = engine;
    return std::make_unique<AgentOverlayController>(model, std::move(environment));
}

}  // namespace orbly
