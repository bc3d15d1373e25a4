#include "kit/activities/download_activity.h"

#include "kit/activities/canonical_text.h"

#include <algorithm>
#include <cmath>

namespace orbly {

std::optional<double> clampedFraction(std::optional<double> value) {
    if (!value || std::isnan(*value)) {
        return std::nullopt;
    }
    return std::clamp(*value, 0.0, 1.0);
}

DownloadActivity::DownloadActivity(QString id, QString name, std::optional<double> fraction, std::int64_t bytes)
    : id(std::move(id)), name(std::move(name)), fraction(clampedFraction(fraction)), bytes(std::max<std::int64_t>(bytes, 0)) {}

bool DownloadActivity::operator==(const DownloadActivity& other) const {
    return canonical::equal(id, other.id) && canonical::equal(name, other.name) && fraction == other.fraction &&
           bytes == other.bytes;
}

}  // namespace orbly
