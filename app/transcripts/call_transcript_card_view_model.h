#pragma once

#include "app/transcripts/call_transcript_card_kind.h"
#include "app/transcripts/call_transcript_line_list.h"
#include "app/shell/qml_ownership.h"
#include "kit/dictation/system_permission.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace orbly {

class CallTranscriptController;
class CallTranscriptModel;
class Clock;
namespace platform {
class SystemClipboard;
}

// What the transcript card's views show and do, decided here so the views only lay out:
// the card kind, the texts, what is enabled, the elapsed time and when the line list
// follows a new line. Every action goes to the feature's controller through the model's
// weak reference and does nothing without it; the hide action is the host's. Main thread.
class CallTranscriptCardViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString kind READ kindName NOTIFY changed)
    // The offer.
    Q_PROPERTY(QString callTitle READ callTitle NOTIFY changed)
    // The confirmation.
    Q_PROPERTY(bool showsExplainer READ showsExplainer NOTIFY changed)
    Q_PROPERTY(QString formCallTitle READ formCallTitle NOTIFY changed)
    Q_PROPERTY(bool acknowledged READ acknowledged NOTIFY changed)
    Q_PROPERTY(bool noticeCopied READ noticeCopied NOTIFY changed)
    Q_PROPERTY(bool systemWide READ systemWide NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(double startOpacity READ startOpacity NOTIFY changed)
    Q_PROPERTY(QString noticeButtonTitle READ noticeButtonTitle NOTIFY changed)
    Q_PROPERTY(QString noticeButtonSymbol READ noticeButtonSymbol NOTIFY changed)
    Q_PROPERTY(QString storageFact READ storageFact NOTIFY changed)
    // The live transcript.
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    Q_PROPERTY(QString stateText READ stateText NOTIFY changed)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY changed)
    // The elapsed text redraws every second while this is set (a snapshot draws once).
    Q_PROPERTY(bool ticks READ ticks NOTIFY changed)
    Q_PROPERTY(QObject* lines READ lineList CONSTANT)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY linesChanged)
    Q_PROPERTY(QString lastLineID READ lastLineID NOTIFY linesChanged)
    Q_PROPERTY(bool callSilent READ callSilent NOTIFY changed)
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY changed)
    Q_PROPERTY(bool microphoneMissing READ microphoneMissing NOTIFY changed)
    // The message.
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    Q_PROPERTY(QString failureTranscriptID READ failureTranscriptID NOTIFY changed)
    Q_PROPERTY(bool showsOpenSettings READ showsOpenSettings NOTIFY changed)
public:
    static constexpr int fadeMilliseconds = 200;
    static constexpr int fadeReducedMilliseconds = 150;
    static constexpr int followMilliseconds = 150;

    struct Environment {
        platform::SystemClipboard* clipboard = nullptr;
        // The wall clock of "Start" and of the elapsed time; none: the system's.
        const Clock* clock = nullptr;
        // The settings page of a permission, where the system has one; unset: none.
        std::function<std::optional<QUrl>(SystemPermission)> settingsURL;
        // Opens a settings page; unset: the desktop's URL handler.
        std::function<void(const QUrl&)> openURL;
    };

    CallTranscriptCardViewModel(CallTranscriptModel& model, Environment environment, QObject* parent = nullptr);

    // The host's hide action (the panel's or the tab's).
    std::function<void()> onHide;

    CallTranscriptModel& model() const { return model_; }
    CallTranscriptCardKind::Kind kind() const;
    QString kindName() const { return CallTranscriptCardKind::name(kind()); }

    QString callTitle() const;
    bool showsExplainer() const;
    QString formCallTitle() const;
    bool acknowledged() const;
    bool noticeCopied() const;
    bool systemWide() const;
    bool canStart() const;
    double startOpacity() const { return canStart() ? 1.0 : 0.4; }
    QString noticeButtonTitle() const;
    QString noticeButtonSymbol() const;
    QString storageFact() const;

    bool paused() const;
    QString stateText() const;
    bool hasSession() const;
    bool ticks() const;
    CallTranscriptLineList& lines() { return lines_; }
    QObject* lineList() { return cppOwned(&lines_); }
    int lineCount() const { return lines_.rowCount(); }
    QString lastLineID() const;
    // No sound came from the call yet (not while paused).
    bool callSilent() const;
    // Why the running transcript could not be saved; empty while saves work.
    QString saveProblem() const;
    // No source to hear the user from (not while paused).
    bool microphoneMissing() const;

    QString failure() const;
    // The transcript the failure is about, kept in memory; empty for other failures.
    QString failureTranscriptID() const;
    bool showsOpenSettings() const;

    // White's opacity for the card's border and its secondary and tertiary texts; the
    // contrast flag is the notch look's increased contrast.
    Q_INVOKABLE static double borderOpacity(bool contrast) { return contrast ? 0.3 : 0.09; }
    Q_INVOKABLE static double secondaryOpacity(bool contrast) { return contrast ? 0.8 : 0.56; }
    Q_INVOKABLE static double tertiaryOpacity(bool contrast) { return contrast ? 0.6 : 0.32; }

    // A text of the feature's table.
    Q_INVOKABLE static QString text(const QString& english);
    // The sheet's link on its main page and on its learning page.
    Q_INVOKABLE static QString linkTitle(bool learning);
    Q_INVOKABLE static int fadeDuration(bool reduceMotion) {
        return reduceMotion ? fadeReducedMilliseconds : fadeMilliseconds;
    }
    // Minutes and seconds since the session started, to the snapshot's moment when one is
    // set, else to now; empty without a session.
    Q_INVOKABLE QString elapsedText() const;
    // Whether the list scrolls to a new last line: only when the last id changes to one.
    // (While it shows its end, the list keeps it in view as the last line grows.)
    Q_INVOKABLE static bool follows(const QString& before, const QString& after) {
        return !after.isEmpty() && after != before;
    }

    // The offer.
    Q_INVOKABLE void notNow();
    Q_INVOKABLE void openStart();
    // The explainer and the sheet.
    Q_INVOKABLE void continueExplainer();
    Q_INVOKABLE void cancelStart();
    Q_INVOKABLE void setAcknowledged(bool acknowledged);
    Q_INVOKABLE void copyNotice();
    Q_INVOKABLE void confirmStart();
    // The live transcript.
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void stop(bool deleteTranscript);
    // Puts the line's text on the clipboard; answers the id the copied mark moves to
    // (the given one), or empty when no line has it.
    Q_INVOKABLE QString copyLine(const QString& lineID);
    Q_INVOKABLE void toggleStar(const QString& lineID);
    // The message.
    Q_INVOKABLE void openSettings();
    // Copies the transcript the store refused, from memory.
    Q_INVOKABLE void copyFailedTranscript();
    // The host's hide action.
    Q_INVOKABLE void hide();

    // The panel asks its content to fade in.
    void requestFadeIn() { Q_EMIT fadeIn(); }

Q_SIGNALS:
    void changed();
    void linesChanged();
    void fadeIn();

private:
    CallTranscriptController* controller() const;
    QDateTime now() const;

    CallTranscriptModel& model_;
    Environment env_;
    CallTranscriptLineList lines_;
};

}  // namespace orbly
