#include "kit/media/adapter_stream.h"

#include "kit/foundation/json.h"
#include "kit/foundation/qstring_text.h"
#include "kit/media/finite_double.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <string_view>

namespace orbly {
namespace {

using nlohmann::json;

// `diff` reads like `playing`: true, or a number other than zero.
bool isDiff(const json& object) {
    const auto found = object.find("diff");
    if (found == object.end()) {
        return false;
    }
    if (found->is_boolean()) {
        return found->get<bool>();
    }
    const auto number = finiteDouble(*found);
    return number && *number != 0;
}

}  // namespace

bool AdapterStream::ingest(QStringView line) {
    const QString text = text::trimmed(line);
    if (text.isEmpty()) {
        return false;
    }
    const auto reject = [this] {
        if (rejectedLines < std::numeric_limits<int>::max()) {
            ++rejectedLines;
        }
        return false;
    };

    const QByteArray bytes = text.toUtf8();
    const auto value =
        parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!value) {
        return reject();
    }
    const AdapterPayload before = payload;

    if (value->is_null()) {
        payload = AdapterPayload{};
    } else if (value->is_object()) {
        const auto type = value->find("type");
        if (type != value->end() && type->is_string()) {
            const auto body = value->find("payload");
            if (type->get_ref<const std::string&>() != "data" || body == value->end() ||
                !body->is_object()) {
                return reject();
            }
            payload.merge(*body, !isDiff(*value));
        } else {
            payload.merge(*value, true);
        }
    } else {
        return reject();
    }
    return payload != before;
}

}  // namespace orbly
