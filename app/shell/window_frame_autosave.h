#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>

#include <optional>

class QWindow;

namespace orbly {

class SettingsStore;

// Keeps a window's frame in the settings under a fixed name, so the window comes back
// where the user left it, in this run and the next. The stored value is the window's
// content rectangle in desktop coordinates (origin at the top-left of the virtual
// desktop), as "x y width height", under "windowFrame." followed by the name. Main
// thread only.
class WindowFrameAutosave : public QObject {
    Q_OBJECT
public:
    // How long moves and resizes settle before the frame is written.
    static constexpr int saveDelayMilliseconds = 400;

    WindowFrameAutosave(SettingsStore& settings, QString name, QObject* parent = nullptr);

    static QString key(const QString& name);
    // The saved frame, when one parses and has a positive size.
    std::optional<QRect> savedFrame() const;
    // Gives the window its saved frame (no smaller than its minimum size) when that frame
    // still lies on one of the screens; false, changing nothing, otherwise.
    bool restore(QWindow& window) const;
    // From now on the window's moves and resizes are saved once they settle, and the
    // frame is saved at once when it hides.
    void attach(QWindow& window);
    // Writes the window's frame now.
    void save();
    // Removes the saved frame and stops saving: a later window under the name opens afresh.
    void forget();

private:
    SettingsStore& settings_;
    QString name_;
    QPointer<QWindow> window_;
    QTimer pending_;
};

}  // namespace orbly
