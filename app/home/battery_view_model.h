#pragma once

#include "kit/activities/battery_snapshot.h"

#include <QColor>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace orbly {

class BatteryMonitor;

// What the home tab's battery line draws for a snapshot: the bolt, the level, the glyph's
// fill and the status text read as tooltip and accessibility value.
struct BatteryPresentation {
    enum class Bolt { none, accent, dimWhite };
    enum class Fill { accent, white, red };

    Bolt bolt = Bolt::none;
    QString percentText;
    double fillWidth = 1;
    Fill fill = Fill::red;
    QString status;
    bool operator==(const BatteryPresentation&) const = default;

    static BatteryPresentation of(const BatterySnapshot& snapshot, const QLocale& locale);
    // The glyph's fill: max(1, percent × 20 ÷ 100) points of the 20-point track.
    static double fillWidthFor(std::int64_t percent);
    static Fill fillFor(std::int64_t percent, bool charging);
    static QString statusText(const BatterySnapshot& snapshot, const QLocale& locale);
    static QColor color(Fill fill);
};

// The battery view's model over the notch's monitor. Nothing is shown without a snapshot.
class BatteryModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* monitor READ monitorObject WRITE setMonitorObject NOTIFY changed)
    // The notch's view model, whose battery monitor is followed.
    Q_PROPERTY(QObject* viewModel READ viewModelObject WRITE setViewModelObject NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool showsBolt READ showsBolt NOTIFY changed)
    Q_PROPERTY(QColor boltColor READ boltColor NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    Q_PROPERTY(double fillWidth READ fillWidth NOTIFY changed)
    Q_PROPERTY(QColor fillColor READ fillColor NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel CONSTANT)
public:
    explicit BatteryModel(QObject* parent = nullptr);

    QObject* monitorObject() const;
    void setMonitorObject(QObject* object);
    QObject* viewModelObject() const { return viewModel_.data(); }
    void setViewModelObject(QObject* object);
    // Tests format in a locale of their own; the user's current one otherwise.
    void setLocale(std::optional<QLocale> locale);

    const std::optional<BatteryPresentation>& presentation() const { return presentation_; }
    bool shown() const { return presentation_.has_value(); }
    bool showsBolt() const { return presentation_ && presentation_->bolt != BatteryPresentation::Bolt::none; }
    QColor boltColor() const;
    QString percentText() const { return presentation_ ? presentation_->percentText : QString(); }
    double fillWidth() const { return presentation_ ? presentation_->fillWidth : 0; }
    QColor fillColor() const;
    QString status() const { return presentation_ ? presentation_->status : QString(); }
    QString accessibleLabel() const;

Q_SIGNALS:
    void changed();

private:
    void refresh();

    QPointer<BatteryMonitor> monitor_;
    QPointer<QObject> viewModel_;
    QMetaObject::Connection connection_;
    std::optional<QLocale> locale_;
    std::optional<BatteryPresentation> presentation_;
    QString described_;
};

}  // namespace orbly
