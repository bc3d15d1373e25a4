#include "kit/foundation/text.h"

#include <utf8proc.h>

namespace orbly::text {

bool isValidUtf8(std::string_view bytes) {
    auto* p = reinterpret_cast<const utf8proc_uint8_t*>(bytes.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(bytes.size());
    while (left > 0) {
        utf8proc_int32_t codePoint = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(p, left, &codePoint);
        if (n <= 0 || codePoint < 0) {
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

}  // namespace orbly::text
