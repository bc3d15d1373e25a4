#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

namespace orbly {

class SettingsStore;

// The Panel section of the General tab: the panel's finish and size, stored at once.
class AppearanceSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString finish READ finish WRITE setFinish NOTIFY settingsChanged)
    Q_PROPERTY(QString size READ size WRITE setSize NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList finishOptions READ finishOptions CONSTANT)
    Q_PROPERTY(QVariantList sizeOptions READ sizeOptions CONSTANT)
public:
    explicit AppearanceSettingsModel(SettingsStore& settings, QObject* parent = nullptr);

    // The stored raw values (an unknown one selects no option).
    QString finish() const;
    QString size() const;
    // Only the cases' raw values are stored.
    void setFinish(const QString& raw);
    void setSize(const QString& raw);

    // [{raw, title}] in case order: "Black", "Glass".
    QVariantList finishOptions() const;
    // [{raw, title}] in case order, the title with the panel's size: "Standard (640 × 190)".
    QVariantList sizeOptions() const;
    // The finish picker's help text, which follows the Reduce Transparency setting.
    Q_INVOKABLE QString finishHelp(bool reduceTransparency) const;

signals:
    void settingsChanged();

private:
    SettingsStore& settings_;
};

}  // namespace orbly
