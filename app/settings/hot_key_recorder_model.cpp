/*
 * Turns key presses in the settings window into stored shortcuts. toggle() starts recording either
 * a panel target, whose chord lives in the shared hot key map, or a target with its own settings
 * key; suspendOwners() then silences the global shortcuts and grabs the keyboard. eventFilter()
 * feeds presses to handleKeyPress(), which sorts them with classify() and stores, clears, refuses
 * or cancels, and stop() brings the owners back. At most one of recording_ and recordingOwn_ is
 * set; both empty means idle. Labels and problems are computed on request, so changes to stored
 * chords or refusals bump revision_ and emit hotKeysChanged.
 */
#include "app/settings/hot_key_recorder_model.h"

#include "app/shell/hot_key_center.h"
#include "kit/foundation/l10n.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/input/keyboard_layout.h"

#include <QKeyEvent>

#include <algorithm>
#include <QWindow>

#include <utility>

namespace orbly {

namespace {

QString hotKeysKey() {
    return QString(OrblyDefaults::hotKeys);
}

QString refusalText(const HotKeySpec& spec, const platform::InputError& error) {
    const QString chord = spec.displayString();
    if (error.kind == platform::InputError::Kind::chordTaken) {
        return L10n::format(QStringLiteral("%@ is already in use"), {chord});
    }
    return L10n::format(QStringLiteral("%@ is unavailable"), {chord});
}

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

}  // namespace

// The order of the checks matters: modifier, clearing and Escape keys are settled before the key
// code is looked at, so they work without one and cannot become the key of a chord. Pressing Ctrl,
// Alt, then N gives modifierOnly twice, then a spec holding N's code with control and option.
HotKeyRecorderModel::KeyPress HotKeyRecorderModel::classify(int qtKey, Qt::KeyboardModifiers modifiers,
                                                            std::optional<std::uint16_t> keyCode) {
    if (isModifierKey(qtKey)) {
        return {KeyPress::Kind::modifierOnly, {}};
    }
    if (qtKey == Qt::Key_Backspace || qtKey == Qt::Key_Delete) {
        return {KeyPress::Kind::clear, {}};
    }
    if (qtKey == Qt::Key_Escape) {
        return {KeyPress::Kind::cancel, {}};
    }
    HotKeyModifiers held;
    if (modifiers & Qt::ControlModifier) {
        held.insert(HotKeyModifiers::control);
    }
    if (modifiers & Qt::AltModifier) {
        held.insert(HotKeyModifiers::option);
    }
    if (modifiers & Qt::ShiftModifier) {
        held.insert(HotKeyModifiers::shift);
    }
    if (modifiers & Qt::MetaModifier) {
        held.insert(HotKeyModifiers::command);
    }
    if (!keyCode) {
        return {KeyPress::Kind::invalid, {}};
    }
    const HotKeySpec spec{*keyCode, held};
    return {spec.isValid() ? KeyPress::Kind::record : KeyPress::Kind::invalid, spec};
}

HotKeyRecorderModel::HotKeyRecorderModel(Environment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment)) {
    connect(&env_.settings, &SettingsStore::changed, this, [this](const QStringList& keys) {
        const bool own = std::any_of(env_.ownKeys.begin(), env_.ownKeys.end(),
                                     [&keys](const auto& entry) { return keys.contains(entry.second); });
        if (keys.contains(hotKeysKey()) || own) {
            ++revision_;
            emit hotKeysChanged();
        }
    });
    // problem() also reads the centre's refusals, which the settings signal does not report, so
    // they need a connection of their own.
    if (HotKeyCenter* center = env_.hotKeys) {
        connect(center, &HotKeyCenter::refusalsChanged, this, [this] {
            ++revision_;
            emit hotKeysChanged();
        });
    }
}

HotKeyRecorderModel::~HotKeyRecorderModel() {
    stop();
}

QString HotKeyRecorderModel::recordingTarget() const {
    if (recordingOwn_) {
        return *recordingOwn_;
    }
    return recording_ ? recording_->rawValue() : QString();
}

QString HotKeyRecorderModel::label(const QString& target, bool compact) const {
    // Own targets are looked up first, so a name in ownKeys is never parsed as a panel target;
    // toggle() keeps the same order.
    if (const auto own = env_.ownKeys.find(target); own != env_.ownKeys.end()) {
        if (recordingOwn_ == target) {
            return L10n::string(QStringLiteral("Press keys…"));
        }
        const QString stored = env_.settings.stringValue(own->second).value_or(QString());
        if (const auto spec = HotKeySpec::fromStorageString(stored)) {
            return spec->displayString();
        }
        return L10n::string(compact ? QStringLiteral("Shortcut") : QStringLiteral("Record Shortcut"));
    }
    const auto parsed = HotKeyTarget::fromRawValue(target);
    // Two empty optionals compare equal, so without the check of parsed an unknown target would
    // read "Press keys…" while no panel target is being recorded.
    if (parsed && recording_ == parsed) {
        return L10n::string(QStringLiteral("Press keys…"));
    }
    if (parsed) {
        if (const auto spec = HotKeyMap::fromStorageString(env_.settings.stringValue(hotKeysKey())).spec(*parsed)) {
            return spec->displayString();
        }
    }
    return L10n::string(compact ? QStringLiteral("Shortcut") : QStringLiteral("Record Shortcut"));
}

QString HotKeyRecorderModel::problem(const QString& target) const {
    if (const auto clash = clashes_.find(target); clash != clashes_.end()) {
        return clash->second;
    }
    if (env_.ownKeys.contains(target)) {
        return {};
    }
    const HotKeyCenter* center = env_.hotKeys;
    const auto parsed = HotKeyTarget::fromRawValue(target);
    if (!center || !parsed || recording_ == parsed) {
        return {};
    }
    const auto refused = center->refusals().find(*parsed);
    if (refused == center->refusals().end()) {
        return {};
    }
    // The chord the desktop refused, which is the stored one unless "hotKeys" moved on
    // since; then the next apply speaks for it.
    const auto spec = HotKeyMap::fromStorageString(env_.settings.stringValue(hotKeysKey())).spec(*parsed);
    if (!spec || !(center->map.spec(*parsed) == spec)) {
        return {};
    }
    return refusalText(*spec, refused->second);
}

void HotKeyRecorderModel::attach(QWindow& window) {
    window_ = &window;
    window.installEventFilter(this);
}

void HotKeyRecorderModel::grabKeyboard(bool grab) {
    if (window_) {
        // Refused where the platform has no grabs (offscreen) or the window is not shown:
        // then only the window's own key presses reach the recorder.
        window_->setKeyboardGrabEnabled(grab);
    }
}

void HotKeyRecorderModel::toggle(const QString& target) {
    if (env_.ownKeys.contains(target)) {
        if (recordingOwn_ == target) {
            stop();
        } else {
            startOwn(target);
        }
        return;
    }
    const auto parsed = HotKeyTarget::fromRawValue(target);
    if (!parsed) {
        return;
    }
    if (recording_ == parsed) {
        stop();
    } else {
        start(*parsed);
    }
}

// Runs once per recording session, on the step from idle to recording; stop() is its counterpart.
// The centre drops its registrations so that the app's own chords can arrive as plain key presses.
void HotKeyRecorderModel::suspendOwners() {
    if (HotKeyCenter* center = env_.hotKeys) {
        center->suspended = true;
        center->unregisterAll();
    }
    for (const Environment::Owner& owner : env_.owners) {
        if (owner.suspend) {
            owner.suspend();
        }
    }
    grabKeyboard(true);
}

void HotKeyRecorderModel::start(const HotKeyTarget& target) {
    // Read before the targets change, since isRecording() looks at them. When recording moves from
    // one target to another it is true, so the owners are not suspended a second time for the
    // single resume that stop() gives.
    const bool wasRecording = isRecording();
    recordingOwn_.reset();
    recording_ = target;
    qCDebug(lcSettings).noquote() << "recording a shortcut for" << target.rawValue();
    if (clashes_.erase(target.rawValue()) > 0) {
        ++revision_;
        emit hotKeysChanged();
    }
    if (!wasRecording) {
        suspendOwners();
    }
    emit recordingChanged();
}

void HotKeyRecorderModel::startOwn(const QString& target) {
    const bool wasRecording = isRecording();
    // Clearing the other optional keeps at most one of the two set; handleKeyPress() relies on
    // that to pick its branch.
    recording_.reset();
    recordingOwn_ = target;
    if (clashes_.erase(target) > 0) {
        ++revision_;
        emit hotKeysChanged();
    }
    if (!wasRecording) {
        suspendOwners();
    }
    emit recordingChanged();
}

void HotKeyRecorderModel::stop() {
    // The early return keeps repeated calls, such as a hidden recorder followed by the destructor,
    // from resuming the owners twice.
    if (!isRecording()) {
        return;
    }
    // The state is cleared first, so whatever the resumed owners call back into already finds the
    // model idle.
    recording_.reset();
    recordingOwn_.reset();
    grabKeyboard(false);
    if (HotKeyCenter* center = env_.hotKeys) {
        center->suspended = false;
        center->apply();
    }
    for (const Environment::Owner& owner : env_.owners) {
        if (owner.resume) {
            owner.resume();
        }
    }
    emit recordingChanged();
}

void HotKeyRecorderModel::recorderHidden(const QString& target) {
    // The recording_ check matters: while an own target records, recording_ is empty, and a target
    // name that does not parse gives an empty optional too, so the bare comparison would stop the
    // other recorder.
    if ((recording_ && recording_ == HotKeyTarget::fromRawValue(target)) || recordingOwn_ == target) {
        stop();
    }
}

bool HotKeyRecorderModel::handleKeyPress(const QKeyEvent& event) {
    if (!isRecording()) {
        return false;
    }
    const auto keyCode = env_.keyboard.hotKeyCode(event.nativeScanCode());
    const KeyPress press = classify(event.key(), event.modifiers(), keyCode);
    if (recordingOwn_) {
        // The lookup cannot miss: recordingOwn_ is set by way of toggle(), after it has found the
        // target in ownKeys.
        const QString key = env_.ownKeys.at(*recordingOwn_);
        switch (press.kind) {
        case KeyPress::Kind::modifierOnly:
            break;
        case KeyPress::Kind::clear:
            env_.settings.setValue(key, QString());
            stop();
            break;
        case KeyPress::Kind::cancel:
            stop();
            break;
        case KeyPress::Kind::invalid:
            if (env_.beep) {
                env_.beep();
            }
            break;
        case KeyPress::Kind::record:
            if (refusesAsPanelChord(*recordingOwn_, press.spec)) {
                if (env_.beep) {
                    env_.beep();
                }
                clashes_[*recordingOwn_] =
                    L10n::format(QStringLiteral("%@ is already a Orbly shortcut"), {press.spec.displayString()});
                ++revision_;
                emit hotKeysChanged();
                break;
            }
            // Stored before stop(), so the new value is in the settings by the time the centre
            // applies its map and the owners resume.
            env_.settings.setValue(key, press.spec.storageString());
            stop();
            break;
        }
        return true;
    }
    HotKeyMap map = HotKeyMap::fromStorageString(env_.settings.stringValue(hotKeysKey()));
    switch (press.kind) {
    case KeyPress::Kind::modifierOnly:
        break;
    case KeyPress::Kind::clear:
        map.assign(std::nullopt, *recording_);
        store(map);
        stop();
        break;
    case KeyPress::Kind::cancel:
        stop();
        break;
    case KeyPress::Kind::invalid:
        if (env_.beep) {
            env_.beep();
        }
        break;
    case KeyPress::Kind::record:
        map.assign(press.spec, *recording_);
        // A chord another program holds would leave the target without a working one:
        // the old chord stays.
        if (const auto refusal = triedRefusal(map, *recording_)) {
            if (env_.beep) {
                env_.beep();
            }
            // recording_ is still needed as the key here and in the log; stop() below empties it.
            // The edited map is dropped unstored, and stop() has the centre apply the one
            // triedRefusal() put back.
            clashes_[recording_->rawValue()] = refusalText(press.spec, *refusal);
            qCDebug(lcSettings).noquote() << "shortcut for" << recording_->rawValue() << "refused:"
                                          << clashes_[recording_->rawValue()];
            ++revision_;
            emit hotKeysChanged();
            stop();
            break;
        }
        store(map);
        stop();
        break;
    }
    return true;
}

// Works by swapping the candidate into the live centre: apply() registers it and reports refusals
// by target, unregisterAll() takes the trial chords down again, and the former map goes back
// unregistered, because recording is still on. Only the asked target's entry counts, so a chord
// refused for another target does not block this one. Without a centre nothing is tried and the
// chord is accepted.
std::optional<platform::InputError> HotKeyRecorderModel::triedRefusal(const HotKeyMap& map, const HotKeyTarget& target) {
    HotKeyCenter* center = env_.hotKeys;
    if (!center) {
        return std::nullopt;
    }
    const HotKeyMap before = center->map;
    center->map = map;
    const HotKeyCenter::Refusals refused = center->apply();
    center->unregisterAll();
    center->map = before;
    const auto it = refused.find(target);
    return it == refused.end() ? std::nullopt : std::optional(it->second);
}

// Targets not listed in panelChordsRefused pass at once. For a listed one the whole spec is
// compared: if the panel holds Ctrl+Alt+N, that chord is refused, while Ctrl+Shift+N passes unless
// it is bound as well.
bool HotKeyRecorderModel::refusesAsPanelChord(const QString& target, const HotKeySpec& spec) const {
    if (std::find(env_.panelChordsRefused.begin(), env_.panelChordsRefused.end(), target) ==
        env_.panelChordsRefused.end()) {
        return false;
    }
    const HotKeyMap panel = HotKeyMap::fromStorageString(env_.settings.stringValue(hotKeysKey()));
    return std::any_of(panel.bindings.begin(), panel.bindings.end(),
                       [&spec](const auto& binding) { return binding.second == spec; });
}

void HotKeyRecorderModel::store(const HotKeyMap& map) {
    env_.settings.setValue(hotKeysKey(), map.storageString());
}

// Presses and releases are swallowed while recording, so the form's controls do not react to them.
// The press that ends the recording is swallowed as well, but its release arrives when the model
// is idle and passes on.
bool HotKeyRecorderModel::eventFilter(QObject* watched, QEvent* event) {
    if (!isRecording()) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed, so no shortcut of the window fires.
        event->accept();
        return true;
    case QEvent::KeyPress:
        handleKeyPress(static_cast<const QKeyEvent&>(*event));
        return true;
    case QEvent::KeyRelease:
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace orbly
