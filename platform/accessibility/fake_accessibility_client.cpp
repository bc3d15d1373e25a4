/*
 * Answers accessibility queries from tables that a test fills, and can make those answers late or
 * hold them back. Setters write the tables directly under the mutex, while each query first goes
 * through enter(), which counts the call, notes the current timeout, waits out a hold and sleeps
 * for the delay. enter() hands back the held lock, so a query copies its result out before another
 * thread can change the table. An element missing from a table gives none, an empty collection or
 * false. Text offsets count Unicode code points, not UTF-16 units.
 */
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
    // The window is filed under the application before the application is moved into applications_
    // below; in the other order the key would be a moved-from element. Passing no window drops an
    // entry left by an earlier call.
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

// Queries that reach the wait in enter() from now on block until release(). The wait gives up the
// mutex, so setters and calls() keep working meanwhile.
void FakeAccessibilityClient::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakeAccessibilityClient::release() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    // Notified after the inner scope has dropped the mutex, so the woken threads do not run
    // straight into a lock this one still holds.
    released_.notify_all();
}

void FakeAccessibilityClient::setDetails(const AccessibleElement& element, Details details) {
    std::lock_guard lock(mutex_);
    details_[element] = std::move(details);
}

// Skips enter(), so a test can inspect what replaceText left behind without being counted, delayed
// or held. An unknown element gives default details.
FakeAccessibilityClient::Details FakeAccessibilityClient::details(const AccessibleElement& element) const {
    std::lock_guard lock(mutex_);
    const auto found = details_.find(element);
    return found == details_.end() ? Details{} : found->second;
}

void FakeAccessibilityClient::setFocused(const AccessibleElement& application, std::optional<AccessibleElement> element) {
    std::lock_guard lock(mutex_);
    if (element) {
        focused_[application] = *element;
    } else {
        focused_.erase(application);
    }
}

std::optional<std::chrono::milliseconds> FakeAccessibilityClient::lastTimeout() const {
    std::lock_guard lock(mutex_);
    return lastTimeout_;
}

int FakeAccessibilityClient::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::unique_lock<std::mutex> FakeAccessibilityClient::enter() {
    std::unique_lock lock(mutex_);
    // Counted before the wait, so calls() already includes a query that hold() is blocking.
    ++calls_;
    lastTimeout_ = AccessibilityCallTimeout::current();
    // The condition is tested before sleeping, so this passes at once when nothing is held, and a
    // spurious wakeup goes back to waiting.
    released_.wait(lock, [this] { return !held_; });
    if (delay_.count() > 0) {
        // Copied under the lock, since setCallDelay may change the field once the lock is dropped.
        // Sleeping unlocked lets other calls overlap, and the query then sees the tables as they
        // are when the sleep ends.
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

// The stored role is itself optional, so a known node without one reads the same as an unknown
// element.
std::optional<std::uint32_t> FakeAccessibilityClient::role(const AccessibleElement& element) {
    const auto lock = enter();
    const auto found = nodes_.find(element);
    return found == nodes_.end() ? std::nullopt : found->second.role;
}

std::vector<AccessibleElement> FakeAccessibilityClient::children(const AccessibleElement& element, int limit) {
    const auto lock = enter();
    const auto found = nodes_.find(element);
    // A limit below one has to be turned away before the cast to size_t, which would make a
    // negative one huge. With 5 children, a limit of 3 gives the first 3 and a limit of 9 gives
    // all 5.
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
    // An attribute stored with an empty value counts as absent.
    if (attribute == found->second.attributes.end() || attribute->second.isEmpty()) {
        return std::nullopt;
    }
    return attribute->second;
}

std::optional<AccessibleElement> FakeAccessibilityClient::focusedElement(const AccessibleElement& application) {
    const auto lock = enter();
    const auto found = focused_.find(application);
    return found == focused_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<AccessibleElement> FakeAccessibilityClient::parent(const AccessibleElement& element) {
    const auto lock = enter();
    const auto found = details_.find(element);
    return found == details_.end() ? std::nullopt : found->second.parent;
}

std::optional<std::uint64_t> FakeAccessibilityClient::states(const AccessibleElement& element) {
    const auto lock = enter();
    const auto found = details_.find(element);
    return found == details_.end() ? std::nullopt : std::optional(found->second.states);
}

std::map<QString, QString> FakeAccessibilityClient::attributes(const AccessibleElement& element) {
    const auto lock = enter();
    const auto found = details_.find(element);
    return found == details_.end() ? std::map<QString, QString>{} : found->second.objectAttributes;
}

std::optional<AccessibleTextRange> FakeAccessibilityClient::selection(const AccessibleElement& element) {
    const auto lock = enter();
    const auto found = details_.find(element);
    // An element without text has no selection, even when its details carry one.
    if (found == details_.end() || !found->second.text) {
        return std::nullopt;
    }
    return found->second.selection;
}

std::optional<int> FakeAccessibilityClient::characterCount(const AccessibleElement& element) {
    const auto lock = enter();
    const auto found = details_.find(element);
    // Once replaceText has marked the element written, the count is withheld unless
    // countAfterWrite is set; text() still answers.
    if (found == details_.end() || !found->second.text || (found->second.written && !found->second.countAfterWrite)) {
        return std::nullopt;
    }
    return static_cast<int>(found->second.text->toUcs4().size());
}

std::optional<QString> FakeAccessibilityClient::text(const AccessibleElement& element, int start, int end) {
    const auto lock = enter();
    const auto found = details_.find(element);
    if (found == details_.end() || !found->second.text) {
        return std::nullopt;
    }
    const QList<uint> points = found->second.text->toUcs4();
    // Bounds are code points with the end exclusive. For "a", an emoji and "b", start 1 and end 2
    // give the whole emoji, although it takes two QChars. Equal bounds give an empty string, not
    // none.
    if (start < 0 || end < start || end > points.size()) {
        return std::nullopt;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + start), end - start);
}

bool FakeAccessibilityClient::isEditable(const AccessibleElement& element) {
    const auto lock = enter();
    const auto found = details_.find(element);
    return found != details_.end() && found->second.editable;
}

bool FakeAccessibilityClient::replaceText(const AccessibleElement& element, AccessibleTextRange range,
                                          const QString& replacement) {
    const auto lock = enter();
    const auto found = details_.find(element);
    if (found == details_.end() || !found->second.text || !found->second.editable) {
        return false;
    }
    Details& node = found->second;
    // Set before the ignoresWrites check, so a write that reports success but leaves the text
    // alone still affects characterCount.
    node.written = true;
    if (node.ignoresWrites) {
        return true;
    }
    QList<uint> points = node.text->toUcs4();
    if (range.location < 0 || range.length < 0 || range.location + range.length > points.size()) {
        return false;
    }
    const QList<uint> inserted = replacement.toUcs4();
    // Replacing location 1, length 3 of "hello" with "ipp" first leaves "ho", then inserts at 1, 2
    // and 3 to give "hippo". Advancing the position with i keeps the inserted characters in order.
    points.remove(range.location, range.length);
    for (qsizetype i = 0; i < inserted.size(); ++i) {
        points.insert(range.location + i, inserted[i]);
    }
    node.text = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
    // The selection collapses to a caret just after the inserted text, at 1 + 3 = 4 in that
    // example.
    node.selection = {static_cast<int>(range.location + inserted.size()), 0};
    return true;
}

}  // namespace orbly::platform
