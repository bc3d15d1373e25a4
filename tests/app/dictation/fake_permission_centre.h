#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace orbly::testing {

// The published face of the app's permission centre that the dictation views read:
// statuses by case name, their change signal, rows, requests and refreshes, recorded.
class FakePermissionCentre : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap statuses READ statuses NOTIFY statusesChanged)
public:
    QVariantMap statuses() const { return statuses_; }
    void set(const QVariantMap& statuses) {
        statuses_ = statuses;
        emit statusesChanged();
    }
    void set(const QString& permission, const QString& status) {
        statuses_[permission] = status;
        emit statusesChanged();
    }
    Q_INVOKABLE void refresh() { ++refreshes; }
    Q_INVOKABLE QVariantMap row(const QString& permission) const {
        return {{QStringLiteral("title"), QStringLiteral("Title of ") + permission},
                {QStringLiteral("statusText"), statuses_.value(permission).toString()}};
    }
    Q_INVOKABLE void requestFromRow(const QString& permission) { requests << permission; }

    int refreshes = 0;
    QStringList requests;

signals:
    void statusesChanged();

private:
    QVariantMap statuses_;
};

}  // namespace orbly::testing
