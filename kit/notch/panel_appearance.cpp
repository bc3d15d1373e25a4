/*
 * Turns finish and size choices into raw text, display titles and, for sizes, panel dimensions,
 * and reads raw text back. The two parsers compare against toString, so its spelling is the only
 * one they accept. Stored sizes that are absent or unknown become standard, and applied writes the
 * chosen dimensions into a copy of a layout. No state is kept, so the functions can be called in
 * any order.
 */
#include "kit/notch/panel_appearance.h"

#include "kit/foundation/l10n.h"

namespace orbly {

QString toString(PanelFinish finish) {
    switch (finish) {
    case PanelFinish::black:
        return QStringLiteral("black");
    case PanelFinish::glass:
        return QStringLiteral("glass");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<PanelFinish> panelFinishFromString(QStringView rawValue) {
    // A new finish must be in this list and in toString, or its stored text is not recognised.
    for (const PanelFinish finish : allPanelFinishes) {
        if (rawValue == toString(finish)) {
            return finish;
        }
    }
    return std::nullopt;
}

QString title(PanelFinish finish) {
    switch (finish) {
    case PanelFinish::black:
        return L10n::string(QStringLiteral("Black"));
    case PanelFinish::glass:
        return L10n::string(QStringLiteral("Glass"));
    }
    return {};
}

bool isGlassFinish(const std::optional<QString>& stored) {
    // Has to match the raw value in toString. The comparison is case-sensitive, so "Glass" gives
    // false.
    return stored && *stored == u"glass";
}

PanelFinish effectiveFinish(PanelFinish finish, bool reduceTransparency) {
    return reduceTransparency ? PanelFinish::black : finish;
}

QString toString(PanelSize size) {
    switch (size) {
    case PanelSize::compact:
        return QStringLiteral("compact");
    case PanelSize::standard:
        return QStringLiteral("standard");
    case PanelSize::wide:
        return QStringLiteral("wide");
    }
    return {};
}

std::optional<PanelSize> panelSizeFromString(QStringView rawValue) {
    for (const PanelSize size : allPanelSizes) {
        if (rawValue == toString(size)) {
            return size;
        }
    }
    return std::nullopt;
}

QString title(PanelSize size) {
    switch (size) {
    case PanelSize::compact:
        return L10n::string(QStringLiteral("Compact"));
    case PanelSize::standard:
        return L10n::string(QStringLiteral("Standard"));
    case PanelSize::wide:
        return L10n::string(QStringLiteral("Wide"));
    }
    return {};
}

PanelSize panelSizeFromStored(const std::optional<QString>& stored) {
    if (!stored) {
        return PanelSize::standard;
    }
    return panelSizeFromString(*stored).value_or(PanelSize::standard);
}

Size expandedSize(PanelSize size) {
    switch (size) {
    case PanelSize::compact:
        return {560, 170};
    case PanelSize::standard:
        return {640, 190};
    case PanelSize::wide:
        return {760, 230};
    }
    // Same numbers as standard, for a value outside the enumerators.
    return {640, 190};
}

NotchLayout applied(PanelSize size, const NotchLayout& layout) {
    NotchLayout result = layout;
    result.expandedSize = expandedSize(size);
    return result;
}

}  // namespace orbly
