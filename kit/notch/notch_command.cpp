/*
 * Finds the feature a command id belongs to by skipping leading dots and cutting at the next one,
 * so "dictation.toggle" gives "dictation".
 */
#include "kit/notch/notch_command.h"

namespace orbly::FeatureCommandID {

QString featureID(QStringView commandID) {
    qsizetype start = 0;
    while (start < commandID.size() && commandID[start] == u'.') {
        ++start;
    }
    if (start == commandID.size()) {
        return commandID.toString();
    }
    const qsizetype end = commandID.indexOf(u'.', start);
    return commandID.sliced(start, (end < 0 ? commandID.size() : end) - start).toString();
}

}  // namespace orbly::FeatureCommandID
