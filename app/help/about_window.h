#pragma once

#include <QVariantMap>

#include <memory>

class QQmlEngine;
class QQuickView;

namespace orbly {

class AboutViewModel;

// The About window: "About Orbly", 340 wide, as high as its content, centred on the screen.
// Made on first show and kept, hidden when closed.
class AboutWindow {
public:
    static constexpr int kWidth = 340;

    AboutWindow(QQmlEngine* engine, QVariantMap info);
    ~AboutWindow();

    void show();
    QQuickView* view() const { return view_.get(); }
    AboutViewModel& model() { return *model_; }

private:
    QQmlEngine* engine_;
    std::unique_ptr<AboutViewModel> model_;
    std::unique_ptr<QQuickView> view_;
};

}  // namespace orbly
