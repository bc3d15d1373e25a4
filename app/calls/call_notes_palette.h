#pragma once

#include <QColor>

namespace orbly {

// The notes panel's colours, always dark.
namespace CallNotesPalette {
inline QColor surface() { return QColor(24, 24, 27); }
inline QColor secondaryText() { return QColor(161, 161, 170); }
inline QColor faintFill() { return QColor::fromRgbF(1, 1, 1, 0.07f); }
inline QColor hairline() { return QColor::fromRgbF(1, 1, 1, 0.16f); }
inline QColor strongHairline() { return QColor::fromRgbF(1, 1, 1, 0.28f); }

// The dark theme's label tones the editor draws with.
inline QColor label() { return QColor::fromRgbF(1, 1, 1, 0.85f); }
inline QColor secondaryLabel() { return QColor::fromRgbF(1, 1, 1, 0.55f); }
inline QColor tertiaryLabel() { return QColor::fromRgbF(1, 1, 1, 0.25f); }
}  // namespace CallNotesPalette

}  // namespace orbly
