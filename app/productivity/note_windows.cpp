/*
 * Opens, tracks and closes the notes' own windows. NoteWindows maps a note id to a controller,
 * which owns the model, the view and the saved frame. A book change makes the controller retitle
 * its window or close it, and a hidden window makes it emit closed, on which the registry drops it
 * one event loop turn later. In that turn the controller is still in the map but marked as
 * closing, so open replaces it instead of reusing it.
 */
#include "app/productivity/note_windows.h"

#include "app/productivity/note_window_model.h"
#include "app/productivity/scratchpad_store.h"
#include "app/shell/window_first_frame.h"
#include "app/shell/window_frame_autosave.h"
#include "kit/foundation/log_categories.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>
#include <QTimer>

namespace orbly {

QString NoteWindowController::frameName(const Uuid& id) {
    return QStringLiteral("OrblyNote-") + QString::fromStdString(id.toString()).toUpper();
}

NoteWindowController::NoteWindowController(const Uuid& id, NoteActions::Environment actions,
                                           SettingsStore& settings, QQmlEngine* engine, QObject* parent)
    : QObject(parent), id_(id), model_(std::make_unique<NoteWindowModel>(id, std::move(actions))),
      autosave_(std::make_unique<WindowFrameAutosave>(settings, frameName(id))) {
    window_ = engine ? std::make_unique<QQuickView>(engine, nullptr) : std::make_unique<QQuickView>();
    QQuickView& view = *window_;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setMinimumSize(minimumSize);
    view.resize(firstSize);
    view.setTitle(model_->title());
    // Kept as an optional, so followBook can tell a note that is gone from one that merely has the
    // default title.
    shownTitle_ = model_->noteTitle();
    if (engine) {
        // Has to precede setSource, which creates the root object with these properties.
        view.setInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(model_.get())}});
        view.setSource(QUrl(QString::fromLatin1(viewURL)));
        for (const QQmlError& error : view.errors()) {
            viewErrors_ += error.toString() + QLatin1Char('\n');
        }
        if (!viewErrors_.isEmpty()) {
            qCWarning(lcNotes).noquote() << "Orbly: the note window's view did not load:" << viewErrors_;
        }
    }
    if (!autosave_->restore(view)) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Centres a window that has no saved frame: at 520 by 440 on an area of 1920 by 1080
            // from the origin, the centre (959, 539) gives the position (699, 319).
            view.setPosition(area.center() - QPoint(view.width() / 2, view.height() / 2));
        }
    }
    autosave_->attach(view);
    titleWatch_ = connect(&model_->store(), &AppScratchpadStore::bookChanged, this, &NoteWindowController::followBook);
    // Hiding the window by any means counts as closing it.
    connect(&view, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            windowClosed();
        }
    });
}

NoteWindowController::~NoteWindowController() {
    disconnect(titleWatch_);
    // The view goes before the model its bindings read.
    window_.reset();
}

void NoteWindowController::followBook() {
    const std::optional<QString> title = model_->noteTitle();
    // Most edits below the title leave it as it was, and nothing needs doing then.
    if (title == shownTitle_) {
        return;
    }
    shownTitle_ = title;
    if (title) {
        window_->setTitle(*title);
    } else {
        close();
    }
}

void NoteWindowController::bringForward() {
    // Cleared before showing, because windowClosed ignores a hide while this is set.
    closing_ = false;
    showWithFirstFrame(*window_);
    window_->raise();
    window_->requestActivate();
}

void NoteWindowController::close() {
    window_->close();
}

void NoteWindowController::forgetFrame() {
    autosave_->forget();
}

void NoteWindowController::windowClosed() {
    // Keeps closed to one emission per close, however often the view reports being hidden.
    if (closing_) {
        return;
    }
    closing_ = true;
    disconnect(titleWatch_);
    Q_EMIT closed();
}

NoteWindows::NoteWindows(Environment environment, QObject* parent) : QObject(parent), env_(std::move(environment)) {
    QPointer<NoteWindows> self(this);
    // Copies of these actions live in the controllers and in open menus, which may outlast the
    // registry, hence the guarded pointer.
    env_.actions.openWindow = [self](const Uuid& id) {
        if (self) {
            self->open(id);
        }
    };
}

NoteWindows::~NoteWindows() = default;

void NoteWindows::open(const Uuid& id) {
    if (!env_.store || !env_.settings || !env_.store->book().note(id)) {
        return;
    }
    auto found = windows_.find(id);
    if (found != windows_.end() && found->second->closing()) {
        // Closed in this turn: its removal is still on the way, so a fresh one takes over.
        found->second.release()->deleteLater();
        // The pointer was released beforehand, so erasing the entry does not delete the controller
        // on the spot; deleteLater leaves that to the event loop.
        windows_.erase(found);
        found = windows_.end();
    }
    if (found == windows_.end()) {
        auto made = std::make_unique<NoteWindowController>(id, env_.actions, *env_.settings, env_.engine);
        NoteWindowController* controller = made.get();
        connect(controller, &NoteWindowController::closed, this, [this, id, controller] {
            // One turn later, so the window is not released while it handles its close.
            QTimer::singleShot(0, this, [this, id, controller] {
                const auto entry = windows_.find(id);
                // In the meantime open may have put a fresh controller under this id, or the old
                // one may be deleted. Comparing addresses first means closing() is called only on
                // a controller the map still owns.
                if (entry != windows_.end() && entry->second.get() == controller && controller->closing()) {
                    entry->second.release()->deleteLater();
                    windows_.erase(entry);
                }
            });
        });
        found = windows_.emplace(id, std::move(made)).first;
    }
    found->second->bringForward();
}

void NoteWindows::closeWindow(const Uuid& id) {
    if (NoteWindowController* controller = this->controller(id)) {
        // The controller outlives this call, as its removal waits a turn. Forgetting comes second,
        // so a frame saved during the close is dropped as well.
        controller->close();
        controller->forgetFrame();
        return;
    }
    if (env_.settings) {
        // With no window open, a temporary autosave under the same frame name reaches the stored
        // frame.
        WindowFrameAutosave(*env_.settings, NoteWindowController::frameName(id)).forget();
    }
}

NoteWindowController* NoteWindows::controller(const Uuid& id) const {
    const auto found = windows_.find(id);
    return found != windows_.end() ? found->second.get() : nullptr;
}

}  // namespace orbly
