/*
 * Registers the calendar and the call notes with the feature context. The calendar is not built
 * here: one factory makes the service and stores it in the notch services, and another makes the
 * tab's model from the service it finds there, so the service factory has to run first. The
 * service factory refers to the context, which must live as long as that factory may be called.
 */
#include "app/calls/calls_install.h"

#include "app/calls/calendar_service.h"
#include "app/calls/calendar_view_model.h"
// Call notes.
#include "app/calls/call_notes_install.h"
#include "app/shell/feature_context.h"
#include "app/shell/notch_services.h"
#include "platform/platform.h"

namespace orbly::calls {

void install(FeatureContext& context) {
    context.services[ServiceSlot::calendar] = [&context](NotchServices& services) {
        platform::Platform& platform = context.platform;
        // The shared pointer's deleter does nothing: the clock stays the context's and must
        // outlive the service.
        AppCalendarService::Environment calendar{
            platform.calendars(), std::shared_ptr<const Clock>(&context.clock, [](const Clock*) {}), {}};
        calendar.clockChanges = &platform.clockChanges();
        calendar.systemEvents = &platform.systemEvents();
        auto service = std::make_unique<AppCalendarService>(std::move(calendar));
        // Reminders: the calendar owns the one reminder service and refreshes it first.
        if (context.makeReminders) {
            service->setReminders(context.makeReminders());
        }
        services.calendar = std::move(service);
    };
    SettingsStore& settings = context.platform.settings();
    context.panelModels[QStringLiteral("calendar")] = [&settings](NotchServices& services,
                                                                  NotchViewModel&) -> std::unique_ptr<QObject> {
        // An empty slot or another kind of service gives a null pointer, and then no tab model is
        // made.
        auto* calendar = dynamic_cast<AppCalendarService*>(services.calendar.get());
        if (!calendar) {
            return nullptr;
        }
        return std::make_unique<CalendarViewModel>(*calendar, settings);
    };
    // Call notes: the jar's feature, its commands and its hot key.
    installCallNotes(context);
}

}  // namespace orbly::calls
