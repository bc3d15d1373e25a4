/*
 * Builds what the welcome window shows: its title, its texts and highlights, and the state of
 * three permission rows. A list of screens is reduced to one flag, and that flag picks between the
 * notch and the pill wording. The rows come from callbacks that are asked during each probe, and
 * the answers become a granted or not-yet state plus an optional note giving the reason. Nothing
 * is stored between calls, so a later probe picks up changes made in the meantime.
 */
#include "app/onboarding/onboarding_content.h"

#include "kit/foundation/l10n.h"
#include "kit/notch/notch_geometry.h"
#include "platform/screens/screen_service.h"

#include <algorithm>

namespace orbly::onboarding {

using corvana::CorvanaOnboardingPermission;
using corvana::CorvanaOnboardingPermissionState;

QString windowTitle() {
    return L10n::string(QStringLiteral("Welcome to Orbly"));
}

// The flag changes just two texts, the tagline and the first highlight; the rest reads the same on
// every desktop. The app's name is set directly, while the sentences go through the translation
// lookup and therefore follow the current language.
corvana::CorvanaOnboardingContent appContent(bool anyScreenHasNotch) {
    const auto text = [](const char* english) { return L10n::string(QString::fromUtf8(english)); };
    corvana::CorvanaOnboardingContent content;
    content.appName = QStringLiteral("Orbly");
    content.tagline = anyScreenHasNotch
                          ? text("Hover over the notch to open a handy little panel.")
                          : text("Hover over the pill at the top centre of your screen to open a handy little panel.");
    content.highlights = {
        {QStringLiteral("waveform"),
         anyScreenHasNotch ? text("Live activities beside the notch: music, timers, your next meeting, mic and camera in use.")
                           : text("Live activities in the pill: music, timers, your next meeting, mic and camera in use.")},
        {QStringLiteral("tray.and.arrow.down"),
         text("Drop files into the jar to compress, convert or OCR them. Shake while dragging to summon it.")},
        {QStringLiteral("calendar"), text("Check today's events, join calls in one click and run timers.")},
        {QStringLiteral("list.clipboard"), text("Reuse anything you copied and keep quick notes with checklists.")},
    };
    content.permissionsIntro =
        text("Each permission is only used by its feature. You can skip any of them and turn them on later.");
    content.finalSymbol = QStringLiteral("checkmark.circle");
    content.finalTitle = text("You're all set");
    content.finalMessage = text("Orbly waits at the top of your screen. Hover over it any time.");
    return content;
}

// True as soon as one screen passes; an empty list gives false, which selects the pill wording.
bool anyScreenHasNotch(const std::vector<platform::ScreenInfo>& screens) {
    return std::ranges::any_of(screens, [](const platform::ScreenInfo& screen) {
        ScreenMetrics metrics;
        metrics.frame = screen.frame;
        // The vertical axis points up, so the gap between the two top edges is what a bar at the
        // top takes away: a frame ending at 1080 with a usable area ending at 1048 gives 32. The
        // lower bound of 0 keeps the height from going negative if the usable area reaches above
        // the frame.
        metrics.menuBarHeight = std::max(0.0, screen.frame.maxY() - screen.visibleFrame.maxY());
        // No desktop reports a camera housing's height or the strips beside it.
        return metrics.hasNotch();
    });
}

namespace {

// The calendar tab's own words for a store that does not answer.
std::optional<QString> edsNote(platform::EdsReach reach, bool calendars) {
    // Only the two states with a known cause produce a note. An unknown reach yields none, just
    // like an answering store, so the caller has to tell these two apart by the row's state and
    // not by the missing note.
    switch (reach) {
    case platform::EdsReach::notRunning:
        return calendars ? L10n::string("Calendars need Evolution Data Server, which isn't running.")
                         : L10n::string("Reminders need Evolution Data Server, which isn't running.");
    case platform::EdsReach::notInstalled:
        return calendars ? L10n::string("Calendars need Evolution Data Server, which isn't installed.")
                         : L10n::string("Reminders need Evolution Data Server, which isn't installed.");
    case platform::EdsReach::unknown:
    case platform::EdsReach::answering:
        break;
    }
    return std::nullopt;
}

}  // namespace

// Asks each source once and turns the answers into rows. An unset source is allowed and stands for
// "not known", which ends as a row that is not granted and has no note.
std::vector<CorvanaOnboardingPermission> probePermissions(const PermissionSources& sources) {
    const auto state = [](bool granted) {
        return granted ? CorvanaOnboardingPermissionState::granted : CorvanaOnboardingPermissionState::notYet;
    };
    const auto row = [](const char* id, const char* title, const char* detail, const char* symbol,
                        CorvanaOnboardingPermissionState current, std::optional<QString> note) {
        // The values are positional, so their order must match the fields of the permission type.
        // Titles and details are read as UTF-8 because the reminders text contains curly quotes,
        // which Latin-1 would garble; ids and symbols are plain ASCII.
        return CorvanaOnboardingPermission{QString::fromLatin1(id),
                                           L10n::string(QString::fromUtf8(title)),
                                           L10n::string(QString::fromUtf8(detail)),
                                           QString::fromLatin1(symbol),
                                           current,
                                           std::nullopt,
                                           {},
                                           std::move(note)};
    };
    // No store at all reads as nothing to ask, without a reason to give.
    const platform::EdsReach calendars = sources.calendars ? sources.calendars() : platform::EdsReach::unknown;
    const platform::EdsReach reminders = sources.reminders ? sources.reminders() : platform::EdsReach::unknown;
    const platform::CameraAuthorization access =
        sources.camera ? sources.camera() : platform::CameraAuthorization::notDetermined;
    // Access is "on" where no camera node exists at all: that is no camera, not a grant.
    const bool cameraAllowed = access == platform::CameraAuthorization::authorized;
    // The device is looked for only after access is authorized, so a refused or undecided state
    // does not call the source at all. An unset source counts as no camera.
    const bool cameraPresent = cameraAllowed && sources.hasCamera && sources.hasCamera();
    std::optional<QString> cameraNote;
    // Authorized access with no device gives a not-yet row with this note. Without authorization
    // the note stays empty, since a missing camera was not established.
    if (cameraAllowed && !cameraPresent) {
        cameraNote = L10n::string("No camera found.");
    }
    return {
        row("calendars", "Calendars", "Shows today's and tomorrow's events with Join buttons.", "calendar",
            state(calendars == platform::EdsReach::answering), edsNote(calendars, true)),
        row("camera", "Camera", "Only for Mirror, a quick look at yourself before a call. Nothing is recorded.",
            "camera", state(cameraPresent), cameraNote),
        row("reminders", "Reminders", "Adds quick reminders like “call Sam in 30m” and shows the ones due today.",
            "checklist", state(reminders == platform::EdsReach::answering), edsNote(reminders, false)),
    };
}

}  // namespace orbly::onboarding
