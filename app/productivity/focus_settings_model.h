#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <vector>

namespace orbly {

class SettingsStore;

// The "Focus" and "Meetings" sections of the Jars settings: four steppers for the focus
// lengths and the cycle, and the meeting-ear switch. Each change is written to the
// settings store at once; the timer service reads the lengths at the next phase. Follows
// changes made anywhere. Main thread only.
class FocusSettingsModel : public QObject {
    Q_OBJECT
    // [{id, title, value, valueText, canIncrement, canDecrement}] in the order shown.
    Q_PROPERTY(QVariantList steppers READ steppers NOTIFY settingsChanged)
    Q_PROPERTY(bool meetingUntilEnd READ meetingUntilEnd WRITE setMeetingUntilEnd NOTIFY settingsChanged)
public:
    struct Stepper {
        QString id;  // "work", "shortBreak", "longBreak" or "sessions"
        QString key;
        QString title;
        std::int64_t minimum;
        std::int64_t maximum;
        std::int64_t step;
        std::int64_t fallback;
        QString format;  // of the value text
    };
    static const std::vector<Stepper>& stepperTable();
    static const Stepper* stepper(const QString& id);

    // The value a stepper shows: a missing or non-positive one is its default, the rest
    // held to its range (as the timer service reads them).
    static std::int64_t shownValue(const Stepper& stepper, const SettingsStore& settings);
    // One step up or down, held to the range.
    static std::int64_t stepped(const Stepper& stepper, std::int64_t value, bool up);

    explicit FocusSettingsModel(SettingsStore& settings, QObject* parent = nullptr);

    QVariantList steppers() const;
    bool meetingUntilEnd() const;
    void setMeetingUntilEnd(bool on);

    // A stepper's arrows; an unknown id or a step past the range changes nothing.
    Q_INVOKABLE void increment(const QString& id) { step(id, true); }
    Q_INVOKABLE void decrement(const QString& id) { step(id, false); }

Q_SIGNALS:
    void settingsChanged();

private:
    void step(const QString& id, bool up);

    QPointer<SettingsStore> settings_;
};

}  // namespace orbly
