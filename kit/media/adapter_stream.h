#pragma once

#include "kit/media/adapter_payload.h"

#include <QStringView>

namespace orbly {

// Applies the helper's stream lines to its payload. Lives as long as one helper process.
struct AdapterStream {
    AdapterPayload payload;
    // Lines that were not JSON, or JSON of a form the stream does not carry.
    int rejectedLines = 0;

    // One line: {"type": "data", "payload": {...}, "diff": bool}, a bare object (a full
    // report), or null (nothing playing). Answers whether the payload changed; blank lines
    // are ignored, rejected lines are counted and change nothing.
    bool ingest(QStringView line);

    // Empties the payload; the count of rejected lines stays.
    void reset() { payload = AdapterPayload{}; }

    bool operator==(const AdapterStream&) const = default;
};

}  // namespace orbly
