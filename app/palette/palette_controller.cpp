/*
 * Runs the command palette's window: it places the panel, gives it the keyboard, hides it again
 * and passes the chosen command on. Showing closes an open notch panel, resets the view model and
 * creates the panel on first use, after which the same panel is reused. Focus events of the panel
 * come back through an event filter, which hides it when the keyboard has gone elsewhere. A
 * command of a feature may be held back briefly until another application is in front. Positions
 * are computed with the vertical axis pointing up and converted to desktop pixels just before use.
 */
#include "app/palette/palette_controller.h"

#include "app/palette/palette_view_model.h"
#include "app/palette/shortcut_runner.h"
#include "app/shell/notch_actions.h"
#include "app/shell/notch_panel.h"
#include "app/shell/notch_view_model.h"
#include "platform/observers/workspace.h"
#include "platform/screens/screen_service.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QUrl>

#include <algorithm>

namespace orbly {

namespace {

const QUrl kView(QStringLiteral("qrc:/Orbly/App/palette/qml/PaletteView.qml"));

// Rectangles that merely share an edge do not count. With screens side by side meeting at x =
// 1920, a notch starting at 1920 has a common strip of width 0 with the left screen and so belongs
// to the right one.
bool intersects(const Rect& a, const Rect& b) {
    const std::optional<Rect> common = a.intersected(b);
    return common && common->width > 0 && common->height > 0;
}

}  // namespace

// The view model calls back through guarded pointers, so a late call after the actions or this
// controller have gone gives empty content or does nothing. The perform callback returns true in
// every case, even when the command is still waiting to run.
AppPaletteController::AppPaletteController(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    PaletteViewModel::Environment view;
    QPointer<NotchActions> actions = env_.actions;
    view.context = [actions] { return actions ? actions->paletteContent() : PaletteContext{}; };
    QPointer<AppPaletteController> self(this);
    view.perform = [self](const NotchCommand& command) {
        if (self) {
            self->perform(command);
        }
        return true;
    };
    view.close = [self] {
        if (self) {
            self->hide();
        }
    };
    view.beep = env_.beep;
    view.runner = env_.runner;
    viewModel_ = new PaletteViewModel(std::move(view), this);
}

// The panel is a member and is destroyed after this body, so the filter is taken off first;
// otherwise events from the panel's teardown could reach a controller that is itself being
// destroyed.
AppPaletteController::~AppPaletteController() {
    if (panel_) {
        panel_->removeEventFilter(this);
    }
}

bool AppPaletteController::isVisible() const {
    return panel_ && panel_->isVisible();
}

void AppPaletteController::hide() {
    if (!isVisible()) {
        return;
    }
    panel_->resignKey();
    panel_->orderOut();
}

// Runs the command at once unless it is an extension command, the workspace is running, a
// scheduler is set and no other application is in front. The actions are held through a guarded
// pointer, so a command whose target disappears during the wait is dropped.
void AppPaletteController::perform(const NotchCommand& command) {
    QPointer<NotchActions> actions = env_.actions;
    const auto run = [actions, command] {
        if (actions) {
            actions->perform(command);
        }
    };
    platform::Workspace* workspace = env_.workspace;
    // No front application, or this process itself, means the wait is needed. An application
    // without a known process id is taken as another one, so the command runs at once.
    const auto ownFront = [this, workspace] {
        const auto front = workspace->frontmostApplication();
        return !front || (front->pid && *front->pid == env_.ownPid);
    };
    if (!command.is<NotchCommand::RunExtension>() || !workspace || !workspace->isRunning() || !env_.scheduler ||
        !ownFront()) {
        run();
        return;
    }
    // Once: on the first activation, or when the bound has passed.
    auto pending = std::make_shared<std::function<void()>>(run);
    auto connection = std::make_shared<QMetaObject::Connection>();
    // Shared by the activation signal and the timer, so it must run the task just once. Taking the
    // task out empties the shared slot: if an application is activated after 0.1 s the command
    // runs then, and the timer at 0.5 s finds nothing left to do.
    const auto fire = [pending, connection] {
        QObject::disconnect(*connection);
        if (auto task = std::exchange(*pending, nullptr)) {
            task();
        }
    };
    *connection = connect(workspace, &platform::Workspace::didActivateApplication, this, fire);
    env_.scheduler(returnBound, fire);
}

void AppPaletteController::toggle() {
    if (isVisible()) {
        hide();
    } else {
        show();
    }
}

// Does nothing without the actions, their model and their host. The notch panel is dismissed
// before the palette comes up, and the view is reset before it appears, so the last search is not
// seen. The keyboard is taken last, once the panel is placed and on screen.
void AppPaletteController::show() {
    NotchActions* actions = env_.actions;
    if (!actions || !actions->model() || !actions->host()) {
        return;
    }
    if (actions->host()->isOpen()) {
        actions->host()->dismiss();
    }
    if (env_.runner) {
        env_.runner->refresh(false);
    }
    viewModel_->reset();
    NotchPanel& panel = makePanel();
    const Point origin = panelOrigin(width, height);
    const platform::ScreenCoordinates coordinates =
        env_.screens ? env_.screens->coordinates() : platform::ScreenCoordinates{};
    panel.setGeometry(coordinates.toDesktopPixels(Rect{origin.x, origin.y, width, height}));
    panel.orderFront();
    panel.makeKey();
}

// Builds the panel on the first call and returns the same one afterwards. The window system and
// the capture shield are dereferenced without a check, so both must be set before the palette is
// first shown.
NotchPanel& AppPaletteController::makePanel() {
    if (panel_) {
        return *panel_;
    }
    panel_ = std::make_unique<NotchPanel>(QRect(0, 0, static_cast<int>(width), static_cast<int>(height)), *env_.panels,
                                          *env_.shield);
    panel_->setLevel(level);
    panel_->setTitle(QStringLiteral("Command palette"));
    if (env_.engine) {
        view_ = NotchHostingView::install(*panel_, *env_.engine, kView,
                                          {{QStringLiteral("palette"), QVariant::fromValue<QObject*>(viewModel_)}});
        if (QQuickItem* card = view_ ? view_->property("surface").value<QQuickItem*>() : nullptr) {
            panel_->setOutlineItem(card);
            // Only the card takes clicks: one below it goes to the window there, which
            // takes the keyboard and so closes the palette.
            const auto follow = [this, card] {
                // The area is rounded outwards to whole pixels, so the card's edges stay
                // clickable: a card from x = 10.4 to 449.6 gives an area from 10 to 450.
                const QRectF area = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
                panel_->setIgnoresMouseEvents(false, area.toAlignedRect());
            };
            connect(card, &QQuickItem::xChanged, this, follow);
            connect(card, &QQuickItem::yChanged, this, follow);
            connect(card, &QQuickItem::widthChanged, this, follow);
            connect(card, &QQuickItem::heightChanged, this, follow);
            // The signals report later changes only, so the first area has to be set by hand.
            follow();
        }
    }
    // Without a view there is no card to follow, so the whole panel takes clicks.
    if (!view_) {
        panel_->setIgnoresMouseEvents(false, QRect(0, 0, static_cast<int>(width), static_cast<int>(height)));
    }
    panel_->installEventFilter(this);
    return *panel_;
}

// Watches for the panel losing focus. Hiding the panel can cause such an event too, and the
// visibility test keeps that one from being handled. The result is false throughout, so the panel
// still receives its events.
bool AppPaletteController::eventFilter(QObject* watched, QEvent* event) {
    if (panel_ && watched == panel_.get() && event->type() == QEvent::FocusOut && panel_->isVisible()) {
        // The keyboard went to another window; a loss the toolkit reports late, after the
        // palette took it back, keeps it open.
        if (QGuiApplication::focusWindow() != panel_.get() && !panel_->holdsKeyboard()) {
            hide();
        }
    }
    return false;
}

// A supplied callback replaces the lookup entirely: if it returns no point, the focused window is
// not tried instead.
std::optional<Point> AppPaletteController::focusPoint() const {
    if (env_.focusPoint) {
        return env_.focusPoint();
    }
    QWindow* window = QGuiApplication::focusWindow();
    if (!window || !env_.screens) {
        return std::nullopt;
    }
    const Rect frame = env_.screens->coordinates().toModel(QRectF(window->geometry()));
    return Point{frame.midX(), frame.midY()};
}

// Picks a usable area and an anchor, then hangs the panel below the anchor and centres it there.
// For a notch centred at 960 with its bottom edge at 1043, on a screen whose usable top is 1048,
// the top is 1043 - 8 = 1035, and a 460 by 440 panel gets the origin (730, 595).
Point AppPaletteController::panelOrigin(double panelWidth, double panelHeight) const {
    const std::vector<platform::ScreenInfo> screens =
        env_.screens ? env_.screens->screens() : std::vector<platform::ScreenInfo>{};
    std::optional<Rect> area;
    double anchorX = 0;
    double anchorY = 0;
    const NotchViewModel* model = env_.actions ? env_.actions->model() : nullptr;
    if (model && model->geometry()) {
        const Rect notch = model->geometry()->notchRect;
        for (const platform::ScreenInfo& screen : screens) {
            if (intersects(screen.frame, notch)) {
                area = screen.visibleFrame;
                anchorX = notch.midX();
                // Takes the lower of the two edges, so the panel clears both the notch and a bar
                // at the top of the screen.
                anchorY = std::min(screen.visibleFrame.maxY(), notch.minY());
                break;
            }
        }
    }
    // Reached when there is no notch geometry or when the notch lies on none of the listed
    // screens.
    if (!area) {
        // The screen of the window with the keyboard, else the primary one.
        const std::optional<Point> focus = focusPoint();
        for (const platform::ScreenInfo& screen : screens) {
            if (focus && holds(screen.frame, *focus)) {
                area = screen.visibleFrame;
                break;
            }
        }
        if (!area && !screens.empty()) {
            area = screens.front().visibleFrame;
        }
        if (!area) {
            // With no screens listed a fixed area stands in, which puts a 460 by 440 panel at
            // (490, 452).
            area = Rect{0, 0, 1440, 900};
        }
        anchorX = area->midX();
        anchorY = area->maxY();
    }
    const double top = anchorY - margin;
    double x = anchorX - 0.5 * panelWidth;
    if (x <= area->minX() + margin) {
        x = area->minX() + margin;
    }
    // Keeps the margin on the right as well: on an area from 0 to 1920, an anchor at 1900 asks for
    // x = 1670 and gets 1920 - 460 - 8 = 1452. This limit is applied after the left one and so
    // wins when the area is too narrow for both.
    x = std::min(x, area->maxX() - panelWidth - margin);
    return Point{x, top - panelHeight};
}

}  // namespace orbly
