/*
 * Compares drive activities field by field, with texts going through `canonical::equal`.
 */
#include "kit/activities/drive_activity.h"

#include "kit/activities/canonical_text.h"

namespace orbly {

bool DriveActivity::Phase::operator==(const Phase& other) const {
    // The blocker counts just for busy phases; elsewhere a difference in it is ignored.
    return kind == other.kind && (kind != Kind::busy || canonical::equal(blocker, other.blocker));
}

bool DriveActivity::operator==(const DriveActivity& other) const {
    return canonical::equal(name, other.name) && canonical::equal(path, other.path) && freeBytes == other.freeBytes &&
           phase == other.phase;
}

}  // namespace orbly
