#pragma once

namespace orbly {

// A service that runs beside the centre and is started and stopped with it (the agent
// overlay, the mail-code centre).
class ActivityCompanion {
public:
    virtual ~ActivityCompanion() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
    // Re-reads its own preferences (the centre's settings pass).
    virtual void applySettings() {}
};

}  // namespace orbly
