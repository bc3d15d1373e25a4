#pragma once

#include "corvana/updates/feed_update_framework.h"

#include <QPointer>
#include <QWidget>

namespace corvana {

// The checker's small windows, with every text from the feed as plain text.
class WidgetUpdateWindows final : public UpdateWindows {
public:
    // Opens a release page (QDesktopServices by default).
    explicit WidgetUpdateWindows(std::function<void(const QUrl&)> openURL = {});
    ~WidgetUpdateWindows() override;

    void showUpdateAvailable(const QString& appName, const UpdateItem& item, std::function<void()> closed) override;
    void showUpToDate(const QString& appName, const QString& displayVersion, std::function<void()> closed) override;
    void showCheckFailed(const QString& reason, std::function<void()> closed) override;

    // The window shown last while it is open (tests look into it).
    QWidget* window() const { return window_; }

private:
    void show(QWidget* window, std::function<void()> closed);

    std::function<void(const QUrl&)> openURL_;
    QPointer<QWidget> window_;
};

}  // namespace corvana
