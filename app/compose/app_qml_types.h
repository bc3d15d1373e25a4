#pragma once

namespace orbly {

// Makes the notch's root view loadable: the shell's types and the types of the areas it
// places (the ears and peeks, the home tab's card, the expanded panel). Safe to call more than
// once; needs a QGuiApplication.
void registerAppQmlTypes();

}  // namespace orbly
