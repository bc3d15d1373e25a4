#pragma once

#include <QColor>

namespace orbly {

// The timers views' white tints, raised with Increase Contrast.
namespace TimersTints {

inline double hairline(bool highContrast) { return highContrast ? 0.30 : 0.09; }
inline double secondary(bool highContrast) { return highContrast ? 0.80 : 0.56; }
inline double faint(bool highContrast) { return highContrast ? 0.60 : 0.32; }
inline double rowBackground(bool highContrast) { return highContrast ? 0.10 : 0.045; }
inline QColor white(double opacity) { return QColor::fromRgbF(1, 1, 1, float(opacity)); }

}  // namespace TimersTints

}  // namespace orbly
