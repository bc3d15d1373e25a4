/*
 * Answers whether an X display has a given extension by opening a connection, asking it, and
 * letting the connection go on return. The input monitoring probe puts the same question for
 * RECORD on the display name it was given.
 */
#include "platform/permissions/x11_extension_probes.h"

#include "platform/input/x11_connection.h"

#include <xcb/record.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

namespace orbly::platform {

bool x11DisplayOffers(const QByteArray& displayName, X11Extension extension) {
    auto connection = X11Connection::open(displayName);
    if (!connection) {
        return false;
    }
    // RECORD is the starting value, so an extension that neither branch below names is looked up
    // as RECORD.
    xcb_extension_t* id = &xcb_record_id;
    if (extension == X11Extension::xTest) {
        id = &xcb_test_id;
    } else if (extension == X11Extension::xFixes) {
        id = &xcb_xfixes_id;
    }
    return (*connection)->extensionFirstEvent(id).has_value();
}

bool X11InputMonitoringProbe::offersRecord() {
    return x11DisplayOffers(displayName_, X11Extension::record);
}

}  // namespace orbly::platform
