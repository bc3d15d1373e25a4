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
inline constexpr std::uint32_t kAccessibleRoleComboBox = 11;
inline constexpr std::uint32_t kAccessibleRolePasswordText = 40;
inline constexpr std::uint32_t kAccessibleRoleText = 61;
inline constexpr std::uint32_t kAccessibleRoleEntry = 79;
inline constexpr std::uint32_t kAccessibleRoleDocumentWeb = 95;

// AT-SPI state bits (the index in the state set).
namespace AccessibleState {
inline constexpr int active = 1;
inline constexpr int editable = 7;
inline constexpr int focused = 12;
inline constexpr int multiLine = 17;
inline constexpr int singleLine = 26;
}  // namespace AccessibleState

// A text element's selection in characters (code points): the caret has length 0.
struct AccessibleTextRange {
    int location = 0;
    int length = 0;

    bool operator==(const AccessibleTextRange&) const = default;
};

// The time-out of each call made on this thread while it lives (the backend's own
// otherwise); scopes nest.
class AccessibilityCallTimeout {
public:
    explicit AccessibilityCallTimeout(std::chrono::milliseconds timeout);
    ~AccessibilityCallTimeout();
    AccessibilityCallTimeout(const AccessibilityCallTimeout&) = delete;
    AccessibilityCallTimeout& operator=(const AccessibilityCallTimeout&) = delete;

    // The time-out in force on this thread, none outside a scope.
    static std::optional<std::chrono::milliseconds> current();

private:
    std::optional<std::chrono::milliseconds> previous_;
};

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

    // The text half: the focused element of an application and its text.
    // The element with the focused state anywhere under the application, pages in other
    // processes included.
    virtual std::optional<AccessibleElement> focusedElement(const AccessibleElement& application) = 0;
    virtual std::optional<AccessibleElement> parent(const AccessibleElement& element) = 0;
    // The state bits (index 0 to 63); none when unreadable.
    virtual std::optional<std::uint64_t> states(const AccessibleElement& element) = 0;
    // The element's object attributes ("xml-roles", "computed-role" …).
    virtual std::map<QString, QString> attributes(const AccessibleElement& element) = 0;
    // The selection, or the caret with length 0 when nothing is selected.
    virtual std::optional<AccessibleTextRange> selection(const AccessibleElement& element) = 0;
    virtual std::optional<int> characterCount(const AccessibleElement& element) = 0;
    // The characters from `start` up to `end`.
    virtual std::optional<QString> text(const AccessibleElement& element, int start, int end) = 0;
    // Whether the element takes edits: the editable-text interface and the editable state.
    virtual bool isEditable(const AccessibleElement& element) = 0;
    // Deletes the range and inserts the text at its start; false when either step is refused.
    virtual bool replaceText(const AccessibleElement& element, AccessibleTextRange range, const QString& text) = 0;
};

// The role name the inserter and the context capture speak of ("AXTextField",
// "AXWebArea" …), from the role number, the states and the object attributes; none for
// other roles.
std::optional<QString> accessibleRoleName(std::uint32_t role, std::uint64_t states,
                                          const std::map<QString, QString>& attributes);
// The role name of an element as the client reads it; none when unreadable or unnamed.
std::optional<QString> accessibleRoleName(AccessibilityClient& client, const AccessibleElement& element);

// For tests: elements from a table, each call counted; calls may be held until released
// or take a set time. Thread-safe.
class FakeAccessibilityClient final : public AccessibilityClient {
public:
    struct Node {
        std::optional<std::uint32_t> role;
        std::vector<AccessibleElement> children;
        // Document attributes.
        std::map<QString, QString> attributes;
    };
    // What the text half reads of an element.
    struct Details {
        std::optional<AccessibleElement> parent;
        std::uint64_t states = 0;
        std::map<QString, QString> objectAttributes;
        // A text element: its text (counted in code points), selection and whether it
        // takes edits. `ignoresWrites` accepts a replace and changes nothing;
        // `countAfterWrite` false makes the count unreadable once written.
        std::optional<QString> text;
        AccessibleTextRange selection;
        bool editable = false;
        bool ignoresWrites = false;
        bool countAfterWrite = true;
        bool written = false;
    };

    void setTrusted(bool trusted);
    void setApplication(std::int32_t pid, AccessibleElement application, std::optional<AccessibleElement> window);
    void setNode(const AccessibleElement& element, Node node);
    void setDetails(const AccessibleElement& element, Details details);
    Details details(const AccessibleElement& element) const;
    void setFocused(const AccessibleElement& application, std::optional<AccessibleElement> element);
    // The time-out in force at the last call.
    std::optional<std::chrono::milliseconds> lastTimeout() const;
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
    std::optional<AccessibleElement> focusedElement(const AccessibleElement& application) override;
    std::optional<AccessibleElement> parent(const AccessibleElement& element) override;
    std::optional<std::uint64_t> states(const AccessibleElement& element) override;
    std::map<QString, QString> attributes(const AccessibleElement& element) override;
    std::optional<AccessibleTextRange> selection(const AccessibleElement& element) override;
    std::optional<int> characterCount(const AccessibleElement& element) override;
    std::optional<QString> text(const AccessibleElement& element, int start, int end) override;
    bool isEditable(const AccessibleElement& element) override;
    bool replaceText(const AccessibleElement& element, AccessibleTextRange range, const QString& text) override;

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
    std::map<AccessibleElement, Details> details_;
    std::map<AccessibleElement, AccessibleElement> focused_;
    std::optional<std::chrono::milliseconds> lastTimeout_;
};

}  // namespace orbly::platform
