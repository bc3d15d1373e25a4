#pragma once

#include "app/transcripts/call_transcript_card_view_model.h"
#include "app/shell/qml_ownership.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace orbly {

class CallTranscriptModel;

// What the call-notes panel's Transcript tab shows: the transcript card while a transcript
// runs or a failure shows, else the idle page with its text and "Transcribe this call…".
// Made by the tab's view (`CallTranscriptTab` in QML) over the model the tab is given; acts
// through the model's weak controller and does nothing without it. Main thread only.
class CallTranscriptTabViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY modelChanged)
    Q_PROPERTY(QObject* card READ cardObject NOTIFY modelChanged)
    Q_PROPERTY(bool showsCard READ showsCard NOTIFY changed)
    Q_PROPERTY(QString idleText READ idleText NOTIFY changed)
    Q_PROPERTY(bool showsStart READ showsStart NOTIFY changed)
    Q_PROPERTY(bool canStart READ canStart NOTIFY changed)
    Q_PROPERTY(double startOpacity READ startOpacity NOTIFY changed)
    Q_PROPERTY(QString startTitle READ startTitle CONSTANT)
public:
    static const char* const availableText;
    static const char* const unavailableText;

    explicit CallTranscriptTabViewModel(QObject* parent = nullptr);
    ~CallTranscriptTabViewModel() override;

    void setModel(CallTranscriptModel* model);
    // Whatever else the card needs (tests give a clock); the clipboard is the model's.
    void setCardEnvironment(CallTranscriptCardViewModel::Environment environment);

    // The card for a live transcript or a message; the offer and the confirmation show in
    // the panel under the notch, never here.
    bool showsCard() const;
    CallTranscriptCardViewModel* card() const { return card_.get(); }
    QString idleText() const;
    // No button while the start confirmation is open.
    bool showsStart() const;
    bool canStart() const;
    double startOpacity() const { return canStart() ? 1.0 : 0.4; }
    static QString startTitle();

    // "Transcribe this call…".
    Q_INVOKABLE void openStart();

Q_SIGNALS:
    void modelChanged();
    void changed();

private:
    QObject* modelObject() const;
    void setModelObject(QObject* model);
    QObject* cardObject() const { return cppOwned(card_.get()); }
    CallTranscriptModel* model() const;
    void makeCard();

    QPointer<QObject> model_;
    CallTranscriptCardViewModel::Environment cardEnvironment_;
    std::unique_ptr<CallTranscriptCardViewModel> card_;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace orbly
