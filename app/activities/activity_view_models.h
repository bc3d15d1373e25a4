#pragma once

#include "app/activities/activity_glyphs.h"
#include "kit/activities/ear_layout.h"
#include "kit/foundation/clock.h"
#include "kit/media/now_playing_info.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace orbly {

class ActivityActions;
class NotchViewModel;
class NowPlayingService;

// The colours of the activity views, for QML; the dimmed ones follow Increase Contrast.
class ActivityPalette : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor white READ white CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor orange READ orange CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor breakTint READ breakTint CONSTANT)
    Q_PROPERTY(QColor faint READ faint CONSTANT)
    Q_PROPERTY(QColor ringTrack READ ringTrack CONSTANT)
    Q_PROPERTY(QColor dim READ dim NOTIFY contrastChanged)
    Q_PROPERTY(QColor collapsed READ collapsed NOTIFY contrastChanged)
public:
    explicit ActivityPalette(QObject* parent = nullptr);
    static QColor accent() { return ActivityGlyphs::Palette::accent(); }
    static QColor white() { return ActivityGlyphs::Palette::white(); }
    static QColor red() { return ActivityGlyphs::Palette::red(); }
    static QColor orange() { return ActivityGlyphs::Palette::orange(); }
    static QColor green() { return ActivityGlyphs::Palette::green(); }
    static QColor breakTint() { return ActivityGlyphs::Palette::breakTint(); }
    static QColor faint() { return ActivityGlyphs::Palette::faint(); }
    static QColor ringTrack() { return ActivityGlyphs::Palette::ringTrack(); }
    static ActivityGlyphs::Palette current();
    QColor dim() const { return current().dim(); }
    QColor collapsed() const { return current().collapsed(); }

Q_SIGNALS:
    void contrastChanged();
};

// What the ears show, from the notch view model's ear layout and flash: the full chips
// (glyph and value), the collapsed symbols, the privacy dots. A chip that changes with
// time arms one precise timer at its next change; a snapshot date arms none.
class EarsModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(double earWidth READ earWidth WRITE setEarWidth NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    Q_PROPERTY(QVariantList collapsed READ collapsed NOTIFY changed)
    Q_PROPERTY(QVariantMap privacy READ privacy NOTIFY changed)
    Q_PROPERTY(bool showsFlash READ showsFlash NOTIFY changed)
    Q_PROPERTY(QString flashKey READ flashKey NOTIFY changed)
    // The flashed track as the track flash shows it (the ear peek's line).
    Q_PROPERTY(QString flashLine READ flashLine NOTIFY changed)
    // The now-playing artwork the track's glyph draws; null without one.
    Q_PROPERTY(QImage artwork READ artwork NOTIFY changed)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY changed)
public:
    // The chip width of the ears' arithmetic (the default ear width).
    static constexpr double chipWidth = 46;

    explicit EarsModel(QObject* parent = nullptr);

    QObject* viewModel() const;
    void setViewModel(QObject* model);
    double earWidth() const { return earWidth_; }
    void setEarWidth(double value);

    // Without a view model (tests, snapshots): the layout and flash to show.
    void setLayout(const EarLayout& layout, const std::optional<NowPlayingInfo>& flash = std::nullopt);
    void setClock(std::shared_ptr<const Clock> clock);

    QVariantList chips() const { return chips_; }
    QVariantList collapsed() const { return collapsed_; }
    QVariantMap privacy() const { return privacy_; }
    bool showsFlash() const { return showsFlash_; }
    QString flashKey() const { return flashKey_; }
    QString flashLine() const { return flashLine_; }
    QImage artwork() const { return artwork_; }
    QString accessibleLabel() const { return accessibleLabel_; }

    // The date (seconds since the reference date) the armed timer fires at, if any.
    std::optional<double> armedDate() const { return armedDate_; }
    // What the armed timer does when it fires.
    void fire();

    Q_INVOKABLE bool fitsFirst(double firstWidth, double offeredWidth) const {
        return ActivityGlyphs::fitsFirst(firstWidth, offeredWidth);
    }
    Q_INVOKABLE void toggleMicMute() const;

    // Where the buttons send their actions; a view's model takes its engine's once
    // complete. None: no mute button, presses do nothing.
    void setActions(ActivityActions* actions);
    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void viewModelChanged();
    void changed();

private:
    void rebuild();
    double now() const;
    bool hasSnapshot() const;

    QPointer<NotchViewModel> viewModel_;
    QPointer<ActivityActions> actions_;
    // The view model's now-playing service: the artwork and its tint.
    QPointer<NowPlayingService> nowPlaying_;
    std::optional<EarLayout> layout_;
    std::optional<NowPlayingInfo> flash_;
    double earWidth_ = chipWidth;
    std::shared_ptr<const Clock> clock_ = SystemClock::shared();
    QTimer timer_;
    std::optional<double> armedDate_;
    QVariantList chips_;
    QVariantList collapsed_;
    QVariantMap privacy_;
    bool showsFlash_ = false;
    QString flashKey_;
    QString flashLine_;
    QImage artwork_;
    QString accessibleLabel_;
    QString described_;
};

// What a peek shows for the view model's peek activity: the icon, the value and the
// detail row. The value is read from the clock when the peek is built; nothing ticks.
class PeekModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(QVariantMap icon READ icon NOTIFY changed)
    Q_PROPERTY(QString value READ value NOTIFY changed)
    Q_PROPERTY(QVariantMap detail READ detail NOTIFY changed)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY changed)
    Q_PROPERTY(bool canAddToShelf READ canAddToShelf NOTIFY canAddToShelfChanged)
public:
    explicit PeekModel(QObject* parent = nullptr);

    QObject* viewModel() const;
    void setViewModel(QObject* model);
    void setActivity(const std::optional<LiveActivity>& activity);
    void setClock(std::shared_ptr<const Clock> clock);

    QVariantMap icon() const { return icon_; }
    QString value() const { return value_; }
    QVariantMap detail() const { return detail_; }
    QString accessibleLabel() const { return accessibleLabel_; }
    bool canAddToShelf() const;

    // A button's press: "reveal", "open", "eject" with a path.
    Q_INVOKABLE void perform(const QString& action, const QString& path) const;
    // Add to Shelf: parks the file unless this button already did; true once added.
    Q_INVOKABLE bool addToShelf(const QString& path, bool added) const;
    Q_INVOKABLE static QString addToShelfSymbol(bool added);
    Q_INVOKABLE static QString addToShelfLabel(bool added);

    // As the ears' model; none: every file may be added, presses do nothing.
    void setActions(ActivityActions* actions);
    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void viewModelChanged();
    void changed();
    void canAddToShelfChanged();

private:
    void rebuild();

    QPointer<NotchViewModel> viewModel_;
    QPointer<ActivityActions> actions_;
    std::optional<LiveActivity> activity_;
    std::shared_ptr<const Clock> clock_ = SystemClock::shared();
    QVariantMap icon_;
    QString value_;
    QVariantMap detail_;
    QString accessibleLabel_;
};

// Registers the activity views' types under Orbly.Activities (once per process).
void registerActivityQmlTypes();

}  // namespace orbly
