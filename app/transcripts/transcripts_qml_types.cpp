/*
 * Registers the view model and the views object of the call transcripts as QML types, once per
 * process however often it is called.
 */
#include "app/transcripts/transcripts_qml_types.h"

#include "app/transcripts/call_transcript_activity_views.h"
#include "app/transcripts/call_transcript_tab_view_model.h"

#include <QQmlEngine>

namespace orbly {

void registerTranscriptsQmlTypes() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const char* uri = "Orbly.Transcripts";
    qmlRegisterType<CallTranscriptTabViewModel>(uri, 1, 0, "CallTranscriptTab");
    qmlRegisterSingletonType<CallTranscriptActivityViews>(uri, 1, 0, "CallTranscriptViews",
                                                          [](QQmlEngine* engine, QJSEngine*) -> QObject* {
                                                              auto* views = &CallTranscriptActivityViews::of(*engine);
                                                              // An engine takes ownership of what a singleton
                                                              // factory returns and would delete it; the object is
                                                              // held on the C++ side, so QML must leave it alone.
                                                              QQmlEngine::setObjectOwnership(views, QQmlEngine::CppOwnership);
                                                              return views;
                                                          });
}

}  // namespace orbly
