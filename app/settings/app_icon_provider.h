#pragma once

#include <QQuickImageProvider>

namespace orbly {

// Application icons for the views, as "image://appicon/<icon>" where <icon> is the
// percent-encoded Icon of a desktop entry: an absolute path, else a name in the icon
// theme.
class AppIconProvider : public QQuickImageProvider {
public:
    static constexpr const char* providerID = "appicon";

    AppIconProvider();
    // Gives the engine one provider (it owns it) unless it has one.
    static void install(QQmlEngine& engine);
    // The image URL of a desktop entry's Icon, or of the theme's generic program icon when
    // the entry names none; empty when neither can be found here (the view then draws a
    // symbol).
    static QString source(const QString& icon);
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace orbly
