#pragma once

#include "kit/dictation/dictation_live_text.h"
#include "kit/dictation/dictation_waveform.h"
#include "kit/dictation/system_permission.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QQmlEngine;

namespace orbly {

// What the dictation ear, peek and card read while a run listens: the level bars and the
// live text, and the actions their buttons call. The controller writes it; publishing
// happens only on a change. Main thread only.
class DictationLiveState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<double> bars READ bars NOTIFY barsChanged)
    Q_PROPERTY(QString finalText READ finalText NOTIFY liveTextChanged)
    Q_PROPERTY(QString volatileText READ volatileText NOTIFY liveTextChanged)
    Q_PROPERTY(bool truncated READ truncated NOTIFY liveTextChanged)
    Q_PROPERTY(bool canAddCorrection READ canAddCorrection NOTIFY correctionEntryChanged)
public:
    // `openPermissionSettings` is what `openSettings` does until someone replaces it.
    explicit DictationLiveState(std::function<void(SystemPermission)> openPermissionSettings = {},
                                QObject* parent = nullptr);

    // The live state of the app whose views `engine` loads, made with the engine's first use
    // and owned by it.
    static DictationLiveState& of(QQmlEngine& engine);

    const QList<double>& bars() const { return bars_; }
    const DictationLiveText& liveText() const { return liveText_; }
    QString finalText() const { return liveText_.final; }
    QString volatileText() const { return liveText_.volatileText; }
    bool truncated() const { return liveText_.truncated; }

    // Resting bars and no live text, each published only when it was not so already.
    void reset();
    void setLiveText(const DictationLiveText& text);
    // A level of the engine at `now` (uptime seconds); the bars follow when the meter
    // makes a new one.
    void pushLevel(double level, double now);

    std::function<void()> copyLast = [] {};
    std::function<void(const QUuid&)> addCorrection = [](const QUuid&) {};
    std::function<void(SystemPermission)> openSettings;

    const std::optional<QUuid>& correctionEntryID() const { return correctionEntryID_; }
    void setCorrectionEntryID(std::optional<QUuid> id);
    bool canAddCorrection() const { return correctionEntryID_.has_value(); }

    // The views' buttons.
    Q_INVOKABLE void copyLastInserted() { copyLast(); }
    Q_INVOKABLE void addCorrectionForLastEntry();
    // A permission by its case name; an unknown name does nothing.
    Q_INVOKABLE void openSettingsFor(const QString& permission);

Q_SIGNALS:
    void barsChanged();
    void liveTextChanged();
    void correctionEntryChanged();

private:
    void publishBars();

    DictationWaveform meter_;
    QList<double> bars_;
    DictationLiveText liveText_;
    std::optional<QUuid> correctionEntryID_;
};

}  // namespace orbly
