// No copy of a code reaches the allocator unzeroed while a frame is decoded, whether it
// decodes or breaks off after the code. The C++ allocation functions are replaced in this
// program so that a probe can look into every block that std::string, std::vector and
// the JSON library give back (Qt's buffers use malloc and are SecretString's concern).

#include "kit/bridge/bridge_codec.h"
#include "kit/bridge/bridge_frame.h"

#include "bridge_samples.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

std::atomic<bool> probing{false};
std::atomic<int> probeHits{0};
char probeNeedle[64];
std::size_t probeNeedleSize = 0;

void inspect(void* block) noexcept {
    if (block != nullptr && probing.load(std::memory_order_acquire)) {
        if (::memmem(block, ::malloc_usable_size(block), probeNeedle, probeNeedleSize) != nullptr) {
            probeHits.fetch_add(1);
        }
    }
}

void* allocate(std::size_t size) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void operator delete(void* block) noexcept {
    inspect(block);
    std::free(block);
}
void operator delete[](void* block) noexcept {
    inspect(block);
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    inspect(block);
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    inspect(block);
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    inspect(block);
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    inspect(block);
    std::free(block);
}

namespace orbly {
namespace {

// Counts the freed blocks that hold `needle` while it lives.
class FreedMemoryProbe {
public:
    explicit FreedMemoryProbe(const char* needle) {
        probeNeedleSize = std::strlen(needle);
        std::memcpy(probeNeedle, needle, probeNeedleSize);
        probeHits = 0;
        probing.store(true, std::memory_order_release);
    }
    ~FreedMemoryProbe() { probing.store(false, std::memory_order_release); }
    FreedMemoryProbe(const FreedMemoryProbe&) = delete;
    FreedMemoryProbe& operator=(const FreedMemoryProbe&) = delete;

    int hits() const { return probeHits.load(); }
};

// A code record up to the code and past it; every case below goes on from here. The
// fields after the code are long enough that the parser's own token buffer no longer
// holds the code when it is freed: that buffer is the library's, out of reach.
const std::string kHead =
    R"({"v":1,"type":"code","id":"0123abcd-4567-89ef-0123-456789abcdef","code":"QZ7X4K9P","display":"QZ7X 4K9P",)"
    R"("sender":"Northwind Billing","expiresAt":2000,"verified":true,"newSender":false)";

TEST(BridgeFreedMemory, NoCodeIsFreedUnzeroed) {
    struct Case {
        const char* what;
        std::string payload;
        bool decodes;
    };
    const Case cases[] = {
        {"the whole record", kHead + "}", true},
        {"broken after the code", kHead + R"(,"zz":tru})", false},
        {"a number no double holds", kHead + R"(,"zz":1e400})", false},
        {"bytes that are not UTF-8", kHead + ",\"zz\":\"\xff\xfe\"}", false},
        {"nesting too deep", kHead + ",\"zz\":" + std::string(600, '[') + std::string(600, ']') + "}", false},
        {"text after the record", kHead + "} {}", false},
        {"cut short", kHead, false},
        {"a NUL byte after the record", kHead + "}" + std::string(1, '\0') + "garbage{{{", false},
        {"the code given twice", kHead + R"(,"code":"ABCD2345"})", true},
    };
    for (const Case& c : cases) {
        const QByteArray frame = bridge_samples::frame(QByteArray::fromStdString(c.payload));
        FreedMemoryProbe probe("QZ7X4K9P");
        {
            BridgeFrameReader reader;
            reader.append(frame);
            const auto next = reader.next();
            EXPECT_EQ(next.has_value() && next->has_value(), c.decodes) << c.what;
            if (!c.decodes && !next.has_value()) {
                EXPECT_EQ(next.error(), BridgeError::invalidJSON()) << c.what;
            }
        }
        EXPECT_EQ(probe.hits(), 0) << c.what;
    }
}

}  // namespace
}  // namespace orbly
