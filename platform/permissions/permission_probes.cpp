/*
 * Assembles the set of permission probes, either the Linux ones or fakes for the slots still
 * empty. A test can put in the probes it cares about first and let fillWithFakes() supply the
 * others.
 */
#include "platform/permissions/permission_probes.h"

#include "platform/permissions/atspi_accessibility_probe.h"
#include "platform/permissions/fake_permission_probes.h"
#include "platform/permissions/pocket_sphinx_model_probe.h"
#include "platform/permissions/pulse_microphone_probe.h"
#include "platform/permissions/x11_extension_probes.h"

namespace orbly::platform {

PermissionProbes PermissionProbes::createLinux() {
    PermissionProbes probes;
    probes.microphone = std::make_unique<PulseMicrophoneProbe>();
    probes.speechRecognition = std::make_unique<PocketSphinxModelProbe>();
    // The default argument is the session bus, so creating this probe already connects to it if
    // nothing has before.
    probes.accessibility = std::make_unique<AtspiAccessibilityProbe>();
    probes.inputMonitoring = std::make_unique<X11InputMonitoringProbe>();
    return probes;
}

void PermissionProbes::fillWithFakes() {
    // A filled slot is kept, which makes a second call harmless.
    if (!microphone) {
        microphone = std::make_unique<FakeMicrophoneProbe>();
    }
    if (!speechRecognition) {
        speechRecognition = std::make_unique<FakeSpeechRecognitionProbe>();
    }
    if (!accessibility) {
        accessibility = std::make_unique<FakeAccessibilityProbe>();
    }
    if (!inputMonitoring) {
        inputMonitoring = std::make_unique<FakeInputMonitoringProbe>();
    }
}

}  // namespace orbly::platform
