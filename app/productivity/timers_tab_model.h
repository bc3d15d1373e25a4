#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

#include <cstdint>
#include <optional>

namespace orbly {

class AppTimerService;
class Clock;
class CountdownRowModel;
class DurationRulerModel;
class SettingsStore;
class StopwatchPanelModel;
class TimersTimeline;

// The timers tab: the mode switch, the timer controls (ruler, presets, typed duration),
// one row model per countdown, the stopwatch and the timeline they all draw at. Every
// choice is made here; TimersView.qml lays it out. "timersMode" and "timerRulerMinutes"
// are read as stored (no registered defaults: missing reads as "timer" and 25).
class TimersTabModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* timeline READ timelineObject CONSTANT)
    Q_PROPERTY(double now READ now NOTIFY nowChanged)
    Q_PROPERTY(QString mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(bool showsFocus READ showsFocus NOTIFY modeChanged)
    // [{title, value, selected}] in order: Timer, Focus.
    Q_PROPERTY(QVariantList modeSegments READ modeSegments NOTIFY modeChanged)
    Q_PROPERTY(QString modeAccessibleName READ modeAccessibleName CONSTANT)
    Q_PROPERTY(QUrl focusPanel READ focusPanel CONSTANT)
    Q_PROPERTY(QObject* ruler READ rulerObject CONSTANT)
    Q_PROPERTY(qint64 rulerMinutes READ rulerMinutes NOTIFY rulerMinutesChanged)
    // [{face, tooltip, seconds}] for 1, 5, 10 and 25 minutes.
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(QString customText READ customText WRITE setCustomText NOTIFY customChanged)
    Q_PROPERTY(bool customInvalid READ customInvalid NOTIFY customChanged)
    Q_PROPERTY(QString customPlaceholder READ customPlaceholder CONSTANT)
    Q_PROPERTY(QString customAccessibleName READ customAccessibleName CONSTANT)
    Q_PROPERTY(QString startTooltip READ startTooltip NOTIFY startTooltipChanged)
    Q_PROPERTY(QList<QObject*> rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool hasTimers READ hasTimers NOTIFY rowsChanged)
    Q_PROPERTY(bool showsClearFinished READ showsClearFinished NOTIFY showsClearFinishedChanged)
    Q_PROPERTY(QString clearFinishedTitle READ clearFinishedTitle CONSTANT)
    Q_PROPERTY(QString emptySymbol READ emptySymbol CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QObject* stopwatch READ stopwatchObject CONSTANT)
    Q_PROPERTY(bool highContrast READ highContrast NOTIFY contrastChanged)
    Q_PROPERTY(double hairlineOpacity READ hairlineOpacity NOTIFY contrastChanged)
    Q_PROPERTY(double secondaryOpacity READ secondaryOpacity NOTIFY contrastChanged)
    Q_PROPERTY(double faintOpacity READ faintOpacity NOTIFY contrastChanged)
    Q_PROPERTY(double rowBackgroundOpacity READ rowBackgroundOpacity NOTIFY contrastChanged)
    // How far the countdown rows are scrolled, in pixels: the view's, kept here so a view
    // made again shows the rows where they were.
    Q_PROPERTY(double scrollOffset READ scrollOffset WRITE setScrollOffset NOTIFY scrollOffsetChanged)
public:
    static constexpr std::int64_t defaultRulerMinutes = 25;
    static constexpr double rulerSpacing = 6;

    TimersTabModel(AppTimerService& service, SettingsStore& settings, const Clock& clock, QObject* parent = nullptr);
    ~TimersTabModel() override;

    // Spaces and tabs off both ends (line breaks stay).
    static QString trimSpacesAndTabs(const QString& text);
    // The seconds the typed text starts: the ruler's minutes (held to 1…180) when it is
    // blank, the parsed duration otherwise; none when it does not parse.
    static std::optional<double> customDuration(const QString& text, std::int64_t rulerMinutes);
    static QString startTooltip(const QString& text, std::int64_t rulerMinutes);

    TimersTimeline& timeline() const { return *timeline_; }
    QObject* timelineObject() const;
    double now() const;
    QString mode() const;
    bool showsFocus() const { return mode() == QStringLiteral("focus"); }
    QVariantList modeSegments() const;
    static QString modeAccessibleName();
    static QUrl focusPanel();
    DurationRulerModel& ruler() const { return *ruler_; }
    QObject* rulerObject() const;
    std::int64_t rulerMinutes() const;
    static QVariantList presets();
    QString customText() const { return customText_; }
    void setCustomText(const QString& text);
    bool customInvalid() const { return customInvalid_; }
    static QString customPlaceholder();
    static QString customAccessibleName();
    QString startTooltip() const { return startTooltip(customText_, rulerMinutes()); }
    QList<QObject*> rows() const;
    const std::vector<CountdownRowModel*>& rowModels() const { return rows_; }
    bool hasTimers() const { return !rows_.empty(); }
    bool showsClearFinished() const { return showsClearFinished_; }
    static QString clearFinishedTitle();
    static QString emptySymbol() { return QStringLiteral("timer"); }
    static QString emptyText();
    StopwatchPanelModel& stopwatch() const { return *stopwatch_; }
    QObject* stopwatchObject() const;
    bool highContrast() const;
    double hairlineOpacity() const;
    double secondaryOpacity() const;
    double faintOpacity() const;
    double rowBackgroundOpacity() const;

    Q_INVOKABLE void setMode(const QString& value);
    Q_INVOKABLE void startPreset(int index);
    // The start button and Return in the field.
    Q_INVOKABLE void startCustom();
    Q_INVOKABLE void clearFinished();
    // The view came on screen or left it: the timeline runs only while one is shown.
    Q_INVOKABLE void viewShown();
    Q_INVOKABLE void viewHidden();
    double scrollOffset() const { return scrollOffset_; }
    void setScrollOffset(double offset);

Q_SIGNALS:
    void nowChanged();
    void modeChanged();
    void rulerMinutesChanged();
    void customChanged();
    void startTooltipChanged();
    void rowsChanged();
    void showsClearFinishedChanged();
    void contrastChanged();
    void scrollOffsetChanged();

private:
    void setRulerMinutes(std::int64_t value);
    void refresh();
    void settingsChanged(const QStringList& keys);

    AppTimerService& service_;
    SettingsStore& settings_;
    TimersTimeline* timeline_;
    DurationRulerModel* ruler_;
    StopwatchPanelModel* stopwatch_;
    std::vector<CountdownRowModel*> rows_;
    QString customText_;
    bool customInvalid_ = false;
    bool showsClearFinished_ = false;
    QString logged_;
    double scrollOffset_ = 0;
};

}  // namespace orbly
