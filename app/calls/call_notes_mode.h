#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <functional>

namespace orbly {

// What the call-notes panel shows: the call note, the teleprompter, a note of the Notes jar
// by its id, or another feature's tab by its id.
class CallNotesMode {
    Q_GADGET
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QUuid noteID READ noteID CONSTANT)
    Q_PROPERTY(QString tabID READ tabID CONSTANT)
public:
    enum class Kind { notes, prompter, notesNote, tab };
    Q_ENUM(Kind)

    CallNotesMode() = default;
    static CallNotesMode notes() { return {}; }
    static CallNotesMode prompter() { return CallNotesMode(Kind::prompter, {}, {}); }
    static CallNotesMode notesNote(const QUuid& id) { return CallNotesMode(Kind::notesNote, id, {}); }
    static CallNotesMode tab(const QString& id) { return CallNotesMode(Kind::tab, {}, id); }

    Kind kind() const { return kind_; }
    // The payload of its kind; empty for the others.
    QUuid noteID() const { return noteID_; }
    QString tabID() const { return tabID_; }

    // Equal kinds with equal payloads.
    bool operator==(const CallNotesMode&) const = default;

private:
    CallNotesMode(Kind kind, QUuid noteID, QString tabID)
        : kind_(kind), noteID_(noteID), tabID_(std::move(tabID)) {}

    Kind kind_ = Kind::notes;
    QUuid noteID_;
    QString tabID_;
};

// The kind's place in the declaration order, then the payload.
std::size_t qHash(const CallNotesMode& mode, std::size_t seed = 0);

}  // namespace orbly

Q_DECLARE_METATYPE(orbly::CallNotesMode)
