#pragma once

#include "kit/notch/rect.h"

#include <QString>

#include <cstddef>
#include <functional>

namespace orbly {

// The note's text view as the controller edits it: one undoable change, typed text at the
// selection, keyboard focus.
class CallNoteTextView {
public:
    virtual ~CallNoteTextView() = default;
    // Replaces the whole text as one undoable change and puts the caret at the UTF-16
    // offset; false when the view refuses.
    virtual bool replaceText(const QString& text, qsizetype caret) = 0;
    // Inserts as typed text at the selection, replacing it.
    virtual void insertAtSelection(const QString& text) = 0;
    // Whether the view sits in a window.
    virtual bool isInWindow() const = 0;
    virtual void focus() = 0;
};

// The controller's handle on the editor: empty until the panel's view attaches its text view.
class CallNoteEditorBridge {
public:
    CallNoteTextView* textView() const { return textView_; }
    void attach(CallNoteTextView* view) { textView_ = view; }
    void detach(const CallNoteTextView* view) {
        if (textView_ == view) {
            textView_ = nullptr;
        }
    }
    // False without a text view or when it refuses.
    bool replaceText(const QString& text, qsizetype caret) const {
        return textView_ && textView_->replaceText(text, caret);
    }

private:
    CallNoteTextView* textView_ = nullptr;
};

// The private notes window under the notch, as the controller drives it. Frames are in the
// model's global coordinates; the window converts them at its edge. Main thread.
class CallNotesPanel {
public:
    virtual ~CallNotesPanel() = default;
    // Escape in the panel.
    std::function<void()> onCancel;
    // The window gained (true) or lost the keyboard.
    std::function<void(bool key)> onKeyChanged;

    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    // The content's opacity (window opacity needs a compositor).
    virtual void setContentOpacity(double opacity) = 0;
    // Shows the window above others without taking the keyboard.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    // Takes the keyboard (the window is then key).
    virtual void makeKey() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isKey() const = 0;
};

}  // namespace orbly
