#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace orbly::testing {

// What the recorder sees of the permission centre: its published statuses and its row's
// request.
class FakeMicrophoneCentre final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap statuses READ statuses NOTIFY statusesChanged)
public:
    QVariantMap statuses() const { return statuses_; }
    // An empty status: not read yet.
    void setMicrophone(const QString& status) {
        QVariantMap next;
        if (!status.isEmpty()) {
            next.insert(QStringLiteral("microphone"), status);
        }
        if (next != statuses_) {
            statuses_ = next;
            Q_EMIT statusesChanged();
        }
    }
    Q_INVOKABLE void requestFromRow(const QString& permission) { requests << permission; }

    QStringList requests;

Q_SIGNALS:
    void statusesChanged();

private:
    QVariantMap statuses_;
};

}  // namespace orbly::testing
