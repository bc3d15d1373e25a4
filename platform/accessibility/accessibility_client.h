#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace orbly::platform {

// One element of another application: the bus name that serves it and its object path.
// A child may be served by another connection than its parent (a web view's page lives in
// the browser's web process), so every read goes to the element's own bus name.
struct AccessibleElement {
    QString service;
    QString path;

    bool operator==(const AccessibleElement&) const = default;
    bool operator<(const AccessibleElement& other) const {
        return service != other.service ? service < other.service : path < other.path;
    }
};

// AT-SPI role numbers, compared as numbers: some toolkits answer role names with nothing.
inline constexpr std::uint32_t kAccessibleRoleDocumentWeb = 95;

// Reading other applications' elements. Every call may block up to the backend's time-out:
// call it off the main thread, from one thread at a time. A read that fails (no bus, time-out,
// missing interface, a value of another type) gives none or nothing.
class AccessibilityClient {
public:
    virtual ~AccessibilityClient() = default;

    // Whether other apps' elements may be read: what the permission centre shows as
    // accessibility granted (XTEST on the display and an enabled accessibility bus).
    virtual bool isTrusted() = 0;
    // The application element of the process, none when it has none on the bus.
    virtual std::optional<AccessibleElement> application(std::int32_t pid) = 0;
    // The application's window that has the active state.
    virtual std::optional<AccessibleElement> focusedWindow(const AccessibleElement& application) = 0;
    virtual std::optional<std::uint32_t> role(const AccessibleElement& element) = 0;
    // At most `limit` children, in order.
    virtual std::vector<AccessibleElement> children(const AccessibleElement& element, int limit) = 0;
    // A document attribute ("DocURL", "URI"); none when missing or empty.
    virtual std::optional<QString> documentAttribute(const AccessibleElement& element, const QString& name) = 0;
};

// For tests: elements from a table, each call counted; calls may be held until released
// or take a set time. Thread-safe.
class FakeAccessibilityClient final : public AccessibilityClient {
public:
    struct Node {
        std::optional<std::uint32_t> role;
        std::vector<AccessibleElement> children;
        std::map<QString, QString> attributes;
    };

    void setTrusted(bool trusted);
    void setApplication(std::int32_t pid, AccessibleElement application, std::optional<AccessibleElement> window);
    void setNode(const AccessibleElement& element, Node node);
    // Every call waits this long first.
    void setCallDelay(std::chrono::milliseconds delay);
    // Calls wait while held.
    void hold();
    void release();
    int calls() const;

    bool isTrusted() override;
    std::optional<AccessibleElement> application(std::int32_t pid) override;
    std::optional<AccessibleElement> focusedWindow(const AccessibleElement& application) override;
    std::optional<std::uint32_t> role(const AccessibleElement& element) override;
    std::vector<AccessibleElement> children(const AccessibleElement& element, int limit) override;
    std::optional<QString> documentAttribute(const AccessibleElement& element, const QString& name) override;

private:
    // Counts the call and waits as set; returns with the lock held.
    std::unique_lock<std::mutex> enter();

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    bool trusted_ = true;
    std::chrono::milliseconds delay_{0};
    int calls_ = 0;
    std::map<std::int32_t, AccessibleElement> applications_;
    std::map<AccessibleElement, AccessibleElement> windows_;
    std::map<AccessibleElement, Node> nodes_;
};

}  // namespace orbly::platform
