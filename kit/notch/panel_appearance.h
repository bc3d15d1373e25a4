#pragma once

#include "kit/notch/notch_geometry.h"
#include "kit/notch/rect.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace orbly {

// How the notch shape is filled.
enum class PanelFinish { black, glass };

inline constexpr std::array<PanelFinish, 2> allPanelFinishes{PanelFinish::black, PanelFinish::glass};

QString toString(PanelFinish finish);
// Exact raw value only.
std::optional<PanelFinish> panelFinishFromString(QStringView rawValue);
QString title(PanelFinish finish);
// Whether a stored finish is exactly "glass".
bool isGlassFinish(const std::optional<QString>& stored);
// Black while the system asks for reduced transparency, whatever the choice.
PanelFinish effectiveFinish(PanelFinish finish, bool reduceTransparency);

// The size of the opened panel.
enum class PanelSize { compact, standard, wide };

inline constexpr std::array<PanelSize, 3> allPanelSizes{PanelSize::compact, PanelSize::standard, PanelSize::wide};

QString toString(PanelSize size);
// Exact raw value only.
std::optional<PanelSize> panelSizeFromString(QStringView rawValue);
QString title(PanelSize size);
// The size a stored text names; standard for absent or unknown text.
PanelSize panelSizeFromStored(const std::optional<QString>& stored);
// Width and height of the opened panel in points.
Size expandedSize(PanelSize size);
// The layout with its expanded size replaced by this size's.
NotchLayout applied(PanelSize size, const NotchLayout& layout);

}  // namespace orbly
