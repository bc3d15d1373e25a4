#pragma once

namespace orbly {

// The dictation views' types ("Orbly.Dictation"): the live text item and the ear and peek
// decisions (`DictationViews`). Safe to call more than once; needs a QGuiApplication.
void registerDictationQmlTypes();

}  // namespace orbly
