#pragma once

#include "app/home/expanded_panel_model.h"
#include "app/home/mirror_service.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace orbly {

// What the mirror pane shows for the mirror service's state: the camera picture (with a
// spinner while it starts) or a message with its button, and what its buttons do. The
// view is MirrorView.qml; it reads this as `panelModels.mirror`. Main thread only.
class MirrorViewModel : public QObject {
    Q_OBJECT
    // "idle", "starting", "running", "denied", "noCamera" or "failed".
    Q_PROPERTY(QString state READ stateName NOTIFY changed)
    Q_PROPERTY(bool showsPicture READ showsPicture NOTIFY changed)
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY changed)
    Q_PROPERTY(bool showsMessage READ showsMessage NOTIFY changed)
    // The message block's text (a failure's as the system gave it) and button ("" for none).
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
public:
    struct Content {
        bool picture = false;
        bool spinner = false;
        // The message block (denied, noCamera, failed).
        bool messageBlock = false;
        QString message;
        QString button;
        bool operator==(const Content&) const = default;
    };
    static Content contentFor(const AppMirrorService::State& state);

    // The service outlives the model; `onClose` turns the mirror switch off.
    MirrorViewModel(AppMirrorService& service, std::function<void()> onClose, QObject* parent = nullptr);
    ~MirrorViewModel() override;

    QString stateName() const;
    bool showsPicture() const { return content_.picture; }
    bool showsSpinner() const { return content_.spinner; }
    bool showsMessage() const { return content_.messageBlock; }
    QString message() const { return content_.message; }
    QString buttonText() const { return content_.button; }

    // The message block's and the hint's white.
    Q_INVOKABLE static double messageOpacity(bool highContrast) { return highContrast ? 1.0 : 0.75; }
    Q_INVOKABLE static double hintOpacity(bool highContrast) { return ExpandedPanelModel::dimOpacity(highContrast); }

    // The message block's button ("Try Again" starts the camera again).
    Q_INVOKABLE void pressButton();
    // "Close Mirror".
    Q_INVOKABLE void close();
    // The picture's video output, from the time it is made until it goes; attaching the
    // output already attached does nothing.
    Q_INVOKABLE void attachPreview(QObject* output);
    Q_INVOKABLE void detachPreview(QObject* output);

Q_SIGNALS:
    void changed();

private:
    void refresh();

    QPointer<AppMirrorService> service_;
    std::function<void()> onClose_;
    Content content_;
    QPointer<QObject> attached_;
};

}  // namespace orbly
