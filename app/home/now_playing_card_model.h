#pragma once

#include "app/home/lyrics_lines.h"
#include "app/home/now_playing_card.h"
#include "app/home/scrub_bar.h"
#include "app/shell/qml_ownership.h"
#include "kit/media/now_playing_command.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace orbly {

class AppNowPlayingService;
class AudioOutputService;
class Clock;
class NotchLook;
class NotchViewModel;
class SettingsStore;

namespace platform {
class InstalledApps;
}

// The name of an installed app by bundle identifier ("Unknown App" without one), and its
// icon; both cached per process by the platform's installed apps.
QString appDisplayName(platform::InstalledApps& apps, const std::optional<QString>& bundleID);
std::optional<QIcon> appIcon(platform::InstalledApps& apps, const std::optional<QString>& bundleID);

// The now-playing card of the home tab, as the view reads it: the followed track, its
// artwork, tint and surface, the glint, the source badge, the open list and its rows, the
// output button, the lyrics toggle and the transport buttons, with the scrub bar and the
// lyric lines beside it. Every choice is made in NowPlayingCard; this object follows the
// services and hands their values over. Main thread only.
class NowPlayingCardModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasInfo READ hasInfo NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed)
    Q_PROPERTY(QImage artwork READ artwork NOTIFY changed)
    Q_PROPERTY(bool hasArtwork READ hasArtwork NOTIFY changed)
    Q_PROPERTY(QColor tintColor READ tintColor NOTIFY changed)
    Q_PROPERTY(bool tinted READ tinted NOTIFY changed)
    // Set by the view from its environment's contrast.
    Q_PROPERTY(bool environmentContrast READ environmentContrast WRITE setEnvironmentContrast NOTIFY changed)
    Q_PROPERTY(bool increaseContrast READ increaseContrast NOTIFY changed)
    Q_PROPERTY(QVariantMap surface READ surface NOTIFY changed)
    // {secondary, placeholderFill, placeholderSymbol}: opacities of white.
    Q_PROPERTY(QVariantMap opacities READ opacities NOTIFY changed)
    Q_PROPERTY(bool lyricsShown READ lyricsShown NOTIFY changed)
    Q_PROPERTY(bool hasMatchingLyrics READ hasMatchingLyrics NOTIFY changed)
    Q_PROPERTY(bool lyricsShowing READ lyricsShowing NOTIFY changed)
    Q_PROPERTY(QVariantMap lyricsToggle READ lyricsToggleMap NOTIFY changed)
    Q_PROPERTY(QVariantMap glint READ glintMap NOTIFY changed)
    Q_PROPERTY(QVariantMap badge READ badge NOTIFY changed)
    Q_PROPERTY(QVariantMap outputButton READ outputButton NOTIFY changed)
    Q_PROPERTY(QVariantList transport READ transport NOTIFY changed)
    // Heights of the five level bars.
    Q_PROPERTY(QVariantList waveBars READ waveBars NOTIFY changed)
    // "", "sources" or "outputs".
    Q_PROPERTY(QString openList READ openListName NOTIFY changed)
    Q_PROPERTY(QString listLabel READ listLabel NOTIFY changed)
    Q_PROPERTY(QVariantList listRows READ listRows NOTIFY changed)
    Q_PROPERTY(bool listScrolls READ listScrolls NOTIFY changed)
    Q_PROPERTY(QVariantMap listLook READ listLook NOTIFY changed)
    Q_PROPERTY(QString hoveredRow READ hoveredRow NOTIFY changed)
    Q_PROPERTY(QStringList accessibleActions READ accessibleActionNames CONSTANT)
    Q_PROPERTY(orbly::ScrubBarModel* scrub READ scrub CONSTANT)
    Q_PROPERTY(orbly::LyricsLinesModel* lyricsLines READ lyricsLines CONSTANT)
    Q_PROPERTY(bool hasSnapshotDate READ hasSnapshotDate NOTIFY changed)
public:
    struct Services {
        AppNowPlayingService& service;
        AudioOutputService& outputs;
        SettingsStore& settings;
        platform::InstalledApps& apps;
        const Clock& clock;
        // The app's look, for haptics; null: the shared one.
        NotchLook* look = nullptr;
    };

    explicit NowPlayingCardModel(Services services, QObject* parent = nullptr);
    ~NowPlayingCardModel() override;

    // The command of the notch's last swipe while it is fresh.
    void setSwipeFeedback(const std::optional<NowPlayingCommand>& command);
    // Takes the swipe feedback from the notch's view model, now and on each change.
    void followSwipeFeedback(const NotchViewModel& notch);
    // Whether the card is on screen (the view tells it on appearing and leaving).
    Q_INVOKABLE void setOnScreen(bool onScreen);

    bool hasInfo() const { return info_.has_value(); }
    QString title() const;
    QString subtitle() const;
    bool isPlaying() const;
    QImage artwork() const;
    bool hasArtwork() const;
    QColor tintColor() const;
    bool tinted() const;
    bool environmentContrast() const { return environmentContrast_; }
    void setEnvironmentContrast(bool value);
    bool increaseContrast() const;
    bool highContrast() const;
    QVariantMap surface() const;
    QVariantMap opacities() const;
    bool lyricsShown() const;
    std::optional<Lyrics> matchingLyrics() const;
    bool hasMatchingLyrics() const { return matchingLyrics().has_value(); }
    bool lyricsShowing() const { return lyricsShown() && hasMatchingLyrics(); }
    QVariantMap lyricsToggleMap() const;
    NowPlayingCard::Glint glint() const;
    QVariantMap glintMap() const;
    QVariantMap badge() const;
    QVariantMap outputButton() const;
    QVariantList transport() const;
    QVariantList waveBars() const;
    std::optional<NowPlayingCard::OpenList> openList() const { return openList_; }
    QString openListName() const;
    QString listLabel() const;
    std::vector<CardListRow> rows() const;
    QVariantList listRows() const;
    bool listScrolls() const;
    QVariantMap listLook() const;
    QString hoveredRow() const { return hovered_.value_or(QString()); }
    QStringList accessibleActionNames() const;
    ScrubBarModel* scrub() { return cppOwned(&scrub_); }
    LyricsLinesModel* lyricsLines() { return cppOwned(&lyricsLines_); }
    bool hasSnapshotDate() const;

    // The view's operations.
    Q_INVOKABLE void pressTransport(int index);
    Q_INVOKABLE void toggleList(const QString& list);
    Q_INVOKABLE void closeList();
    Q_INVOKABLE void pickSource(const QString& id);
    Q_INVOKABLE void pickOutput(const QString& id);
    Q_INVOKABLE void toggleLyrics();
    Q_INVOKABLE void enterRow(const QString& id);
    Q_INVOKABLE void exitRow(const QString& id);
    // Sends the named accessibility action's command (no haptic); false for another name.
    Q_INVOKABLE bool performAccessibleAction(const QString& name);

Q_SIGNALS:
    void changed();

private:
    void follow();
    void observe();
    void syncScrubAndLines();
    void describe();

    Services s_;
    std::optional<NowPlayingInfo> info_;
    std::optional<NowPlayingCommand> swipeFeedback_;
    std::optional<NowPlayingCard::OpenList> openList_;
    std::optional<QString> hovered_;
    bool environmentContrast_ = false;
    bool onScreen_ = false;
    QString described_;
    NowPlayingCard::Observation observation_;
    ScrubBarModel scrub_;
    LyricsLinesModel lyricsLines_;
};

}  // namespace orbly
