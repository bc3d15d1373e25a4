/*
 * Derives how an activity behaves from the payload it holds: its source, its claim to an ear, its
 * peek time and its peek buttons. The methods switch on `kind()` and, where the state matters,
 * read the payload through `get`, which can't be null inside the matching case. `earPriority` and
 * `belongsInEar` describe the same set of activities and must change together. `earOrder` combines
 * priority and source into the sort order for the ears.
 */
#include "kit/activities/live_activity.h"

#include "kit/activities/canonical_text.h"

namespace orbly {

// Payloads with text have handwritten comparisons so that canonically equivalent spellings match,
// such as "é" as one character or as "e" plus an accent. A field added to such a struct must be
// added here by hand, while the defaulted comparisons pick it up.
bool LiveActivity::Bluetooth::operator==(const Bluetooth& other) const {
    return canonical::equal(name, other.name) && kind == other.kind && battery == other.battery &&
           connected == other.connected;
}

bool LiveActivity::Timer::operator==(const Timer& other) const {
    return canonical::equal(label, other.label) && endsAt == other.endsAt && duration == other.duration;
}

bool LiveActivity::NowPlaying::operator==(const NowPlaying& other) const {
    return canonical::equal(title, other.title) && canonical::equal(artist, other.artist) &&
           isPlaying == other.isPlaying;
}

bool LiveActivity::Meeting::operator==(const Meeting& other) const {
    return canonical::equal(title, other.title) && start == other.start && end == other.end &&
           hasLink == other.hasLink;
}

bool LiveActivity::Reminder::operator==(const Reminder& other) const {
    return canonical::equal(title, other.title) && due == other.due;
}

bool LiveActivity::DownloadFinished::operator==(const DownloadFinished& other) const {
    return canonical::equal(name, other.name) && canonical::equal(path, other.path) && bytes == other.bytes;
}

ActivitySource LiveActivity::source() const {
    // `kind()` is the variant's index cast to the enum, so `Kind` and `Payload` must list their
    // cases in the same order; otherwise `get` returns null in these switches.
    switch (kind()) {
    case Kind::charging:
        return ActivitySource::charging;
    case Kind::bluetooth:
        return ActivitySource::bluetooth;
    case Kind::timer:
        return ActivitySource::timer;
    case Kind::nowPlaying:
        return ActivitySource::nowPlaying;
    case Kind::meeting:
        return ActivitySource::meeting;
    case Kind::volume:
        return ActivitySource::volume;
    case Kind::focus:
        return ActivitySource::focus;
    case Kind::reminder:
        return ActivitySource::reminder;
    case Kind::download:
    case Kind::downloadFinished:
        return ActivitySource::download;
    case Kind::drive:
        return ActivitySource::drive;
    case Kind::batteryAlert:
        return ActivitySource::battery;
    case Kind::capsLock:
        return ActivitySource::capsLock;
    case Kind::custom:
        return ActivitySource::custom;
    case Kind::dictation:
        return ActivitySource::dictation;
    case Kind::callTranscript:
        return ActivitySource::callTranscript;
    }
    // Reached when no case matches, as for a variant left without a value by an exception.
    return ActivitySource::custom;
}

// The positive values differ from source to source, so a tie between sources arises only at 0. A
// new value should keep that in mind, as ties fall back to source names.
int LiveActivity::earPriority() const {
    switch (kind()) {
    case Kind::callTranscript:
        // A call that is no longer ongoing drops from the top value to 0 and so gives up its ear.
        return get<CallTranscriptActivity>()->isOngoing() ? 40 : 0;
    case Kind::dictation:
        return get<DictationActivity>()->phase.isActive() ? 35 : 0;
    case Kind::meeting:
        return 30;
    case Kind::reminder:
        return 25;
    case Kind::custom:
        return get<CustomActivity>()->state == CustomActivity::State::running ? 24 : 0;
    case Kind::focus:
        return 22;
    case Kind::timer:
        return 20;
    case Kind::download:
        return 15;
    case Kind::nowPlaying:
        // Paused media keeps a claim of 1: it still belongs in an ear but yields to everything
        // else that does.
        return get<NowPlaying>()->isPlaying ? 10 : 1;
    // These cases have no claim to an ear, matching `belongsInEar`.
    case Kind::charging:
    case Kind::bluetooth:
    case Kind::volume:
    case Kind::downloadFinished:
    case Kind::drive:
    case Kind::batteryAlert:
    case Kind::capsLock:
        break;
    }
    return 0;
}

double LiveActivity::peekDuration() const {
    switch (kind()) {
    case Kind::volume:
        return 1.6;
    case Kind::capsLock:
        return 1.2;
    case Kind::batteryAlert:
    case Kind::custom:
    case Kind::callTranscript:
        return 4;
    case Kind::downloadFinished:
        return 6;
    case Kind::drive:
        // The time depends on the phase: the mounted peek carries buttons and gets 6 seconds,
        // while ejecting gets 15 and the ejected notice 3.
        switch (get<DriveActivity>()->phase.kind) {
        case DriveActivity::Phase::Kind::mounted:
            return 6;
        case DriveActivity::Phase::Kind::ejecting:
            return 15;
        case DriveActivity::Phase::Kind::ejected:
            return 3;
        case DriveActivity::Phase::Kind::busy:
        case DriveActivity::Phase::Kind::failed:
            return 5;
        }
        // Covers a phase value outside the enum; without it control would run on into the
        // dictation case and read a null payload.
        return 5;
    case Kind::dictation:
        return get<DictationActivity>()->phase.kind == DictationActivity::Phase::Kind::failed ? 4 : 3;
    case Kind::charging:
    case Kind::bluetooth:
    case Kind::timer:
    case Kind::nowPlaying:
    case Kind::meeting:
    case Kind::focus:
    case Kind::reminder:
    case Kind::download:
        break;
    }
    return 3;
}

bool LiveActivity::hasPeekActions() const {
    switch (kind()) {
    case Kind::downloadFinished:
        return true;
    case Kind::drive:
        // The buttons go away once the drive leaves the mounted phase.
        return get<DriveActivity>()->phase.kind == DriveActivity::Phase::Kind::mounted;
    case Kind::dictation: {
        // Copy: the text just inserted or sent, or the text left on the clipboard.
        const auto& phase = get<DictationActivity>()->phase;
        using PhaseKind = DictationActivity::Phase::Kind;
        if (phase.kind == PhaseKind::inserted || phase.kind == PhaseKind::sent) {
            return true;
        }
        // Of the failures, just these two offer the copy button. For a denied permission the whole
        // error is compared, so a denial of another permission doesn't count.
        return phase.kind == PhaseKind::failed &&
               (phase.error.kind == DictationError::Kind::targetLost ||
                phase.error == DictationError::permissionDenied(SystemPermission::accessibility));
    }
    default:
        return false;
    }
}

// True exactly where `earPriority` is above 0. An activity that is true here but has priority 0
// would still be placed, behind the others.
bool LiveActivity::belongsInEar() const {
    switch (kind()) {
    case Kind::timer:
    case Kind::nowPlaying:
    case Kind::meeting:
    case Kind::focus:
    case Kind::reminder:
    case Kind::download:
        return true;
    case Kind::custom:
        return get<CustomActivity>()->state == CustomActivity::State::running;
    case Kind::dictation:
        return get<DictationActivity>()->phase.isActive();
    case Kind::callTranscript:
        return get<CallTranscriptActivity>()->isOngoing();
    default:
        return false;
    }
}

bool LiveActivity::earOrder(const LiveActivity& a, const LiveActivity& b) {
    const int pa = a.earPriority();
    const int pb = b.earPriority();
    // Strict comparisons make this usable with `std::sort`: two activities with equal priority and
    // the same source are equivalent, and neither goes first.
    if (pa != pb) {
        return pa > pb;
    }
    // Source names are ASCII, so UTF-16 order is code point order.
    return toString(a.source()) < toString(b.source());
}

}  // namespace orbly
