#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <xcb/xcb.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace orbly::testing {

// Another application on the X server, run on a thread of its own: it owns the CLIPBOARD
// with formats it is given and answers every request for them, and shows a focused window
// that answers Control+C by copying its selected text (when it has one).
class XSelectionClient {
public:
    using Formats = QList<std::pair<QByteArray, QByteArray>>;

    explicit XSelectionClient(const QByteArray& display);
    ~XSelectionClient();
    XSelectionClient(const XSelectionClient&) = delete;
    XSelectionClient& operator=(const XSelectionClient&) = delete;

    bool ok() const { return ok_; }
    // Takes the CLIPBOARD with these targets and bytes.
    void own(Formats formats);
    // Maps its window and gives it the keyboard; the text Control+C copies ("" none).
    void focus(const QByteArray& selected);
    int copyKeys() const { return copyKeys_; }
    // Whether it still owns the CLIPBOARD, as the server says now (the SelectionClear it
    // last saw may be late or stale).
    bool ownsClipboard() const;

private:
    void run();
    void answer(const xcb_selection_request_event_t& request);
    void takeClipboard();
    xcb_atom_t atom(const char* name);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t clipboard_ = 0;
    xcb_atom_t targets_ = 0;
    std::mutex mutex_;
    Formats formats_;
    QByteArray selected_;
    std::atomic<int> copyKeys_{0};
    std::atomic<bool> stop_{false};
    bool ok_ = false;
    std::thread thread_;
};

}  // namespace orbly::testing
