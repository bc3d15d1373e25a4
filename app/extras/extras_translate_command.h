#pragma once

#include "app/extras/extras_translation.h"
#include "kit/foundation/main_thread.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

namespace orbly {

class ExtrasOverlay;
class ExtrasPasteboard;
class NotchMessage;
class SettingsStore;
namespace platform {
class KeyPoster;
}

// The palette's "Translate Selection": the text selected in the application in front
// (when the user allows copying it and keys can be sent) or else the clipboard's, shown as
// a translation card; a message when there is nothing to translate. Main thread only.
class ExtrasTranslateCommand final : public QObject {
    Q_OBJECT
public:
    struct Environment {
        SettingsStore* settings = nullptr;
        ExtrasPasteboard* pasteboard = nullptr;
        platform::KeyPoster* keys = nullptr;
        // The user's languages, most preferred first.
        std::function<QStringList()> preferredLanguages;
        std::function<void(const NotchMessage&)> showMessage;
        // What each job gets.
        ExtrasTranslationJob::Services services;
        // Runs the rest of the command after the current event.
        MainThreadScheduler scheduler;
    };

    explicit ExtrasTranslateCommand(Environment environment, QObject* parent = nullptr);
    ~ExtrasTranslateCommand() override;

    // Returns at once; the card or the message follows.
    void translateSelection(ExtrasOverlay& overlay);
    // The job of the last card shown; null before.
    ExtrasTranslationJob* job() const { return job_; }

private:
    void translate(std::optional<QString> text, TranslateText::Source source, bool clipboardOnly,
                   const QString& target, QPointer<ExtrasOverlay> overlay);
    std::optional<QString> clipboardText() const;

    Environment env_;
    QPointer<ExtrasTranslationJob> job_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orbly
