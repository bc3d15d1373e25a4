#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QQmlEngine;
class QQuickView;

namespace orbly {

class DictationSetupFlowModel;

// The "Set Up Dictation" window: made on its first show, centred, titled and closable
// only, 420 wide with the height its view asks for; closing hides it and a later show
// brings the same window back. Done and Later close it. Main thread only.
class DictationSetupWindow : public QObject {
    Q_OBJECT
public:
    static constexpr int contentWidth = 420;
    static constexpr const char* viewURL = "qrc:/Orbly/App/dictation/qml/DictationSetupView.qml";

    // Null engine: a window without a view (tests of the logic).
    DictationSetupWindow(DictationSetupFlowModel& model, QQmlEngine* engine, QObject* parent = nullptr);
    ~DictationSetupWindow() override;

    // Makes the window when there is none, asks the centre to read every status again and
    // brings the window forward with the keyboard.
    void show();
    // Null before the first show.
    QQuickView* window() const { return window_.get(); }
    QString viewErrors() const { return viewErrors_; }

private:
    void build();

    DictationSetupFlowModel& model_;
    QQmlEngine* engine_;
    std::unique_ptr<QQuickView> window_;
    QString viewErrors_;
};

}  // namespace orbly
