#pragma once

#include <QString>

class QMenu;

namespace corvana::CorvanaHelpMenu {

// Adds the Help links of the shared identity to `menu`, a separator before each that starts
// a section; each opens its URL with the desktop's handler.
void addItems(QMenu& menu);

// What a Help item does when chosen: opens its data when that is a URL, else nothing.
void open(const QVariant& represented);

}  // namespace corvana::CorvanaHelpMenu
