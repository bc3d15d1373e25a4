#include "platform/accessibility/accessibility_client.h"

#include <thread>

namespace orbly::platform {

void FakeAccessibilityClient::setTrusted(bool trusted) {
    std::lock_guard lock(mutex_);
    trusted_ = trusted;
}

void FakeAccessibilityClient::setApplication(std::int32_t pid, AccessibleElement application,
                                             std::optional<AccessibleElement> window) {
    std::lock_guard lock(mutex_);
    if (window) {
        windows_[application] = *window;
    } else {
        windows_.erase(application);
    }
    applications_[pid] = std::move(application);
}

void FakeAccessibilityClient::setNode(const AccessibleElement& element, Node node) {
    std::lock_guard lock(mutex_);
    nodes_[element] = std::move(node);
}

void FakeAccessibilityClient::setCallDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

void FakeAccessibilityClient::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakeAccessibilityClient::release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

int FakeAccessibilityClient::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::unique_lock<std::mutex> FakeAccessibilityClient::enter() {
    std::unique_lock lock(mutex_);
    ++calls_;
    released_.wait(lock, [this] { return !held_; });
    if (delay_.count() > 0) {
        const auto delay = delay_;
        lock.unlock();
        std::this_thread::sleep_for(delay);
        lock.lock();
    }
    return lock;
}

bool FakeAccessibilityClient::isTrusted() {
    const auto lock = enter();
    return trusted_;
}

std::optional<AccessibleElement> FakeAccessibilityClient::application(std::int32_t pid) {
    const auto lock = enter();
    const auto found = applications_.find(pid);
    return found == applications_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<AccessibleElement> FakeAccessibilityClient::focusedWindow(const AccessibleElement& application) {
    const auto lock = enter();
    const auto found = windows_.find(application);
    return found == windows_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::uint32_t> FakeAccessibilityClient::role(const AccessibleElement& element) {
    const auto lock = enter();
    const auto found = nodes_.find(element);
    return found == nodes_.end() ? std::nullopt : found->second.role;
}

std::vector<AccessibleElement> FakeAccessibilityClient::children(const AccessibleElement& element, int limit) {
    const auto lock = enter();
    const auto found = nodes_.find(element);
    if (found == nodes_.end() || limit <= 0) {
        return {};
    }
    const auto& all = found->second.children;
    return {all.begin(), all.begin() + std::min<std::size_t>(all.size(), static_cast<std::size_t>(limit))};
}

std::optional<QString> FakeAccessibilityClient::documentAttribute(const AccessibleElement& element,
                                                                  const QString& name) {
    const auto lock = enter();
    const auto found = nodes_.find(element);
    if (found == nodes_.end()) {
        return std::nullopt;
    }
    const auto attribute = found->second.attributes.find(name);
    if (attribute == found->second.attributes.end() || attribute->second.isEmpty()) {
        return std::nullopt;
    }
    return attribute->second;
}

}  // namespace orbly::platform
