#include "app/shell/notch_actions.h"

#include "app/shell/notch_view_model.h"
#include "kit/foundation/log_categories.h"
#include "kit/notch/notch_url.h"

#include <QTimer>

namespace orbly {

NotchActions::NotchActions(std::function<void()> beep, QObject* parent)
    : QObject(parent), beep_(std::move(beep)) {}

void NotchActions::attach(NotchViewModel* model, NotchHost* host, QObject* hostObject) {
    model_ = model;
    host_ = host;
    hostObject_ = hostObject;
    std::vector<std::function<void()>> waiting;
    waiting.swap(waiters_);
    for (auto& task : waiting) {
        task();
    }
}

bool NotchActions::isReady() const {
    return model_ && host_ && hostObject_;
}

void NotchActions::whenReady(std::function<void()> task) {
    if (isReady()) {
        task();
    } else {
        waiters_.push_back(std::move(task));
    }
}

void NotchActions::beep() const {
    if (beep_) {
        beep_();
    }
}

bool NotchActions::perform(const NotchCommand& command) {
    if (!isReady()) {
        return false;
    }
    if (const auto* open = command.as<NotchCommand::OpenPanel>()) {
        if (!open->tab) {
            host_->open(std::nullopt, true);
            return true;
        }
        const auto& visible = model_->tabs().visible;
        if (std::find(visible.begin(), visible.end(), *open->tab) == visible.end()) {
            beep();
            return false;
        }
        host_->open(open->tab, true);
        return true;
    }
    if (command.is<NotchCommand::TogglePanel>()) {
        if (host_->isOpen()) {
            host_->dismiss();
        } else {
            host_->open(std::nullopt, true);
        }
        return true;
    }
    if (command.is<NotchCommand::ClosePanel>()) {
        host_->dismiss();
        return true;
    }
    // Timers, focus, notes, the clipboard search, the shelf, messages, extensions,
    // Shortcuts and the palette need services that are not there yet: the command
    // cannot be carried out.
    qCInfo(lcNotch) << "notch command not available yet";
    beep();
    return false;
}

void NotchActions::handleURLs(const QStringList& urls) {
    for (const QString& url : urls) {
        const std::optional<NotchCommand> command = NotchURL::parse(url);
        if (!command) {
            beep();
            continue;
        }
        QPointer<NotchActions> self(this);
        const NotchCommand value = *command;
        QTimer::singleShot(0, this, [self, value] {
            if (self) {
                self->whenReady([self, value] {
                    if (self) {
                        self->perform(value);
                    }
                });
            }
        });
    }
}

}  // namespace orbly
