#pragma once

#include "kit/extras/extras_defaults.h"
#include "kit/extras/snippet.h"
#include "kit/notch/command_palette.h"

#include <QList>

#include <set>

// The extras' entries in the command palette, built afresh at each call from the switched-on
// tools and the snippet library.
namespace orbly::ExtrasPalette {

// Translate, colour and statistics when switched on, then one entry per snippet with
// content in library order when snippets are on. Each runs its own id through the
// "extras" extension.
QList<PaletteItem> items(const std::set<ExtraTool>& enabledTools, const QList<Snippet>& snippets);

}  // namespace orbly::ExtrasPalette
