#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

namespace orbly {

// Compiled scripts are cached by their text; this many are kept.
inline constexpr int scriptCacheCapacity = 16;

// A small least-recently-used cache. Capacities stay tiny, so the use order is a plain list.
template <typename Key, typename Value, typename Hash = std::hash<Key>>
struct BoundedCache {
    // At least 1.
    int capacity;
    std::unordered_map<Key, Value, Hash> values;
    // Least recently used first; exactly the keys of `values`.
    std::vector<Key> order;

    explicit BoundedCache(int capacity) : capacity(std::max(capacity, 1)) {}

    std::size_t count() const { return values.size(); }

    // A hit makes the key the most recently used; a miss changes nothing.
    std::optional<Value> value(const Key& key) {
        const auto found = values.find(key);
        if (found == values.end()) {
            return std::nullopt;
        }
        touch(key);
        return found->second;
    }

    // A known key is refreshed without evicting anything; a new one may evict the least
    // recently used.
    void setValue(Value value, const Key& key) {
        const bool known = values.find(key) != values.end();
        values.insert_or_assign(key, std::move(value));
        if (known) {
            touch(key);
            return;
        }
        order.push_back(key);
        while (order.size() > static_cast<std::size_t>(capacity)) {
            values.erase(order.front());
            order.erase(order.begin());
        }
    }

    bool operator==(const BoundedCache&) const = default;

private:
    void touch(const Key& key) {
        const auto at = std::find(order.begin(), order.end(), key);
        if (at != order.end()) {
            order.erase(at);
        }
        order.push_back(key);
    }
};

}  // namespace orbly
