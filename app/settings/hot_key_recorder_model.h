#pragma once

#include "kit/notch/hot_key_map.h"
#include "platform/input/input_error.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QKeyEvent;
class QWindow;

namespace orbly {

class HotKeyCenter;
class SettingsStore;
namespace platform {
class KeyboardLayout;
}

// The shortcut recorders of the settings window: at most one records at a time. A click
// starts recording one target (silencing the app's global shortcuts); the next key press
// with a suitable modifier becomes its shortcut in "hotKeys"; Backspace or Delete clears
// it, Escape cancels, a second click stops. While recording, the window's key presses
// come here (attach the window) and nowhere else.
class HotKeyRecorderModel : public QObject {
    Q_OBJECT
    // The raw value of the target being recorded ("toggle", "palette", a jar); empty
    // while idle.
    Q_PROPERTY(QString recordingTarget READ recordingTarget NOTIFY recordingChanged)
    // Changes with every change of "hotKeys" and of the chords the desktop refused:
    // labels bind to it.
    Q_PROPERTY(int revision READ revision NOTIFY hotKeysChanged)
public:
    struct Environment {
        SettingsStore& settings;
        platform::KeyboardLayout& keyboard;
        // Silenced while recording; may be null.
        QPointer<HotKeyCenter> hotKeys;
        // The desktop's bell.
        std::function<void()> beep;
        // Targets whose shortcut has a settings key of its own (the colour picker's under
        // "extras.colorPicker.hotKey"), stored in the hot key's storage form.
        std::map<QString, QString> ownKeys = {};
        // Of those, the targets whose chord may not be one of the panel's (dictation's): such
        // a chord beeps, keeps recording and leaves "%@ is already a Orbly shortcut" as the
        // target's problem until its next recording starts.
        std::vector<QString> panelChordsRefused = {};
        // The other owners of global shortcuts: suspended while recording, resumed after
        // the centre, in this order.
        struct Owner {
            std::function<void()> suspend;
            std::function<void()> resume;
        };
        std::vector<Owner> owners = {};
    };

    // What one key press while recording does.
    struct KeyPress {
        enum class Kind {
            // A modifier key on its own: wait for the rest of the chord.
            modifierOnly,
            // Backspace or Delete, whatever the modifiers: remove the binding.
            clear,
            // Escape: stop, storing nothing.
            cancel,
            // Not a shortcut (no control, option or command, or a key without a name):
            // beep and keep recording.
            invalid,
            // Store this spec.
            record,
        };
        Kind kind = Kind::invalid;
        HotKeySpec spec;

        bool operator==(const KeyPress&) const = default;
    };
    // Control → control, Alt → option, Shift → shift, Super (Qt's Meta) → command; the
    // keypad and other flags are ignored. `keyCode` is the stored key code of the key
    // pressed, nothing when it has none.
    static KeyPress classify(int qtKey, Qt::KeyboardModifiers modifiers, std::optional<std::uint16_t> keyCode);

    explicit HotKeyRecorderModel(Environment environment, QObject* parent = nullptr);
    ~HotKeyRecorderModel() override;

    QString recordingTarget() const;
    int revision() const { return revision_; }

    // The recorder's label: "Press keys…" while its target records, else the binding's
    // display text, else "Shortcut" (compact) or "Record Shortcut".
    Q_INVOKABLE QString label(const QString& target, bool compact) const;
    // Under the recorder, in the error style: the target's chord could not be registered
    // ("Ctrl+Alt+N is already in use" when another program holds it); empty otherwise,
    // and while it records. For a target that refuses panel chords, the last refusal.
    Q_INVOKABLE QString problem(const QString& target) const;
    // The button: stops when this target records, else starts recording it (another
    // target's recording gives way).
    Q_INVOKABLE void toggle(const QString& target);
    // Stops whatever records (a tab change, the window closing).
    Q_INVOKABLE void stop();
    // A recorder left the screen: stops when its target records.
    Q_INVOKABLE void recorderHidden(const QString& target);

    // Adds an owner of global shortcuts to suspend while recording.
    void addOwner(Environment::Owner owner) { env_.owners.push_back(std::move(owner)); }

    // The window whose recorders this model serves: its key presses come here while
    // recording, and it holds the keyboard then, so that a chord another program grabbed
    // reaches the recorder instead of that program.
    void attach(QWindow& window);

    // One key press while recording; false (and nothing done) while idle.
    bool handleKeyPress(const QKeyEvent& event);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void recordingChanged();
    void hotKeysChanged();

private:
    void start(const HotKeyTarget& target);
    void startOwn(const QString& target);
    void suspendOwners();
    bool isRecording() const { return recording_.has_value() || recordingOwn_.has_value(); }
    void store(const HotKeyMap& map);
    bool refusesAsPanelChord(const QString& target, const HotKeySpec& spec) const;
    // Registers the map for a try: the desktop's refusal of the target's chord, else none.
    // The centre goes back to the map it had.
    std::optional<platform::InputError> triedRefusal(const HotKeyMap& map, const HotKeyTarget& target);
    void grabKeyboard(bool grab);

    Environment env_;
    std::optional<HotKeyTarget> recording_;
    // The target with a key of its own being recorded.
    std::optional<QString> recordingOwn_;
    // Why the last chord recorded for a target was not kept (a panel chord for an own
    // target, a chord the desktop refused for a panel target), until its next recording.
    std::map<QString, QString> clashes_;
    QPointer<QWindow> window_;
    int revision_ = 0;
};

}  // namespace orbly
