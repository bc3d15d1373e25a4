#pragma once

#include "kit/foundation/serial_queue.h"
#include "platform/audio/fake_audio_objects.h"

#include <QCoreApplication>

#include <memory>

namespace orbly::testing {

// A fake sound system and the monitor's queue, with a way to let both settle: the queue
// runs what is due, the main thread takes what it posted, until neither has work left.
struct AudioFixture {
    platform::FakeAudioObjects objects;
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>("test.audio");

    void settle() {
        for (int round = 0; round < 8; ++round) {
            queue->waitUntilIdle();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
};

}  // namespace orbly::testing
