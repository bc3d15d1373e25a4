#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace orbly {

// What the dictation card under the notch shows and whether it is meant to be on screen;
// the card's views observe it. `onStart` and `onCancel` are read when a confirm button is
// pressed, so the ones set last are called. Main thread only.
class DictationCardModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool confirming READ confirming NOTIFY contentChanged)
    Q_PROPERTY(bool hasAppName READ hasAppName NOTIFY contentChanged)
    Q_PROPERTY(QString appName READ appName NOTIFY contentChanged)
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
public:
    struct Content {
        enum class Kind { live, confirm };
        Kind kind = Kind::live;
        // Confirm only: the app that would receive the text, absent when it has no name.
        std::optional<QString> appName;

        static Content live() { return {}; }
        static Content confirm(std::optional<QString> appName) { return {Kind::confirm, std::move(appName)}; }
        bool operator==(const Content&) const = default;
    };

    using QObject::QObject;

    const Content& content() const { return content_; }
    void setContent(const Content& content);
    bool visible() const { return visible_; }
    void setVisible(bool visible);

    bool confirming() const { return content_.kind == Content::Kind::confirm; }
    bool hasAppName() const { return content_.appName.has_value(); }
    QString appName() const { return content_.appName.value_or(QString()); }

    std::function<void()> onStart = [] {};
    std::function<void()> onCancel = [] {};

    // The confirm card's buttons.
    Q_INVOKABLE void start();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void contentChanged();
    void visibleChanged();

private:
    Content content_;
    bool visible_ = false;
};

}  // namespace orbly
