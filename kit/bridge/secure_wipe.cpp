#include "kit/bridge/secure_wipe.h"

#include <string.h>

namespace orbly::secure {

namespace {

template <class DataPointer>
bool zeroAllocation(DataPointer& pointer) noexcept {
    // needsDetach: shared with another holder, or data that nobody owns (literals,
    // fromRawData, the null value).
    if (pointer.needsDetach()) {
        return false;
    }
    auto* start = pointer.data() - pointer.freeSpaceAtBegin();
    const auto capacity = pointer.constAllocatedCapacity();
    if (capacity > 0) {
        explicit_bzero(start, static_cast<size_t>(capacity) * sizeof(*start));
    }
    return true;
}

}  // namespace

bool zeroInPlace(QString& text) noexcept {
    return zeroAllocation(text.data_ptr());
}

bool zeroInPlace(QByteArray& bytes) noexcept {
    return zeroAllocation(bytes.data_ptr());
}

void wipe(QString& text) noexcept {
    zeroInPlace(text);
    text = QString();
}

void wipe(QByteArray& bytes) noexcept {
    zeroInPlace(bytes);
    bytes = QByteArray();
}

void wipe(std::string& text) noexcept {
    // Growing within the capacity never reallocates, and it makes the whole capacity
    // part of the text, so the zeroing below covers bytes beyond the old size too.
    text.resize(text.capacity());
    explicit_bzero(text.data(), text.size());
    text.clear();
}

void wipeStrings(nlohmann::json& value) noexcept {
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        wipe(value.get_ref<std::string&>());
        break;
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
        // Bridge payloads are at most 2048 bytes, so the nesting is shallow enough for
        // recursion; other callers' values are depth-limited by the JSON reader.
        for (auto& member : value) {
            wipeStrings(member);
        }
        break;
    default:
        break;
    }
}

}  // namespace orbly::secure
