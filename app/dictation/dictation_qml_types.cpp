/*
 * Registers the C++ types that the dictation QML names, once per process. The text item can be
 * created in QML, the card model and live state can only be referred to, and the views object is a
 * singleton looked up for the engine that asks.
 */
#include "app/dictation/dictation_qml_types.h"

#include "app/dictation/dictation_activity_views.h"
#include "app/dictation/dictation_card_model.h"
#include "app/dictation/dictation_live_state.h"
#include "app/dictation/dictation_live_text_item.h"

#include <QQmlEngine>

namespace orbly {

void registerDictationQmlTypes() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const char* uri = "Orbly.Dictation";
    qmlRegisterType<DictationLiveTextItem>(uri, 1, 0, "DictationLiveText");
    qmlRegisterUncreatableType<DictationCardModel>(uri, 1, 0, "DictationCardModel",
                                                   QStringLiteral("Made by the card's controller"));
    qmlRegisterUncreatableType<DictationLiveState>(uri, 1, 0, "DictationLiveState",
                                                   QStringLiteral("The app's one live state"));
    qmlRegisterSingletonType<DictationActivityViews>(uri, 1, 0, "DictationViews",
                                                     [](QQmlEngine* engine, QJSEngine*) -> QObject* {
                                                         auto* views = &DictationActivityViews::of(*engine);
                                                         // A singleton returned from such a callback would
                                                         // otherwise belong to the QML engine, which would
                                                         // delete it, although C++ code obtains the same
                                                         // object through of().
                                                         QQmlEngine::setObjectOwnership(views, QQmlEngine::CppOwnership);
                                                         return views;
                                                     });
}

}  // namespace orbly
