#pragma once

#include "platform/permissions/permission_probes.h"

#include <QByteArray>

namespace orbly::platform {

enum class X11Extension { xTest, record, xFixes };

// Whether the X display offers the extension, on a short connection of its own; false
// when the display cannot be reached. An empty name means $DISPLAY.
bool x11DisplayOffers(const QByteArray& displayName, X11Extension extension);

// Input monitoring is the display's RECORD extension, which the key tap reads from.
class X11InputMonitoringProbe final : public InputMonitoringProbe {
public:
    explicit X11InputMonitoringProbe(QByteArray displayName = {}) : displayName_(std::move(displayName)) {}
    bool offersRecord() override;

private:
    QByteArray displayName_;
};

}  // namespace orbly::platform
