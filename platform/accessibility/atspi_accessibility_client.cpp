/*
 * Reads and edits other applications' accessible elements through blocking D-Bus calls. An element
 * is a bus name with an object path: application() finds the root for a pid, and the focus, tree
 * and text methods start from such a pair. Their requests go through call(), which gets the
 * connection from bus() and turns a failure into an empty result that each method maps to its own
 * "none", empty list or false. The connection's name and address are the state that changes after
 * construction, and bus() guards them with a mutex.
 */
#include "platform/accessibility/atspi_accessibility_client.h"

#include "platform/permissions/atspi_accessibility_probe.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace orbly::platform {
namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kDocument = QStringLiteral("org.a11y.atspi.Document");
const QString kText = QStringLiteral("org.a11y.atspi.Text");
const QString kEditableText = QStringLiteral("org.a11y.atspi.EditableText");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// Match types of a collection rule; INVALID and EMPTY match nothing, so unused criteria
// say ALL with empty lists, as libatspi sends them.
constexpr qint32 kMatchAll = 1;
constexpr quint32 kSortCanonical = 1;
// Elements a walk reads at most.
constexpr int kWalkLimit = 300;
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
// A bit number, not a mask: state 1 is tested with 1u << 1, which is 2.
constexpr std::uint32_t kStateActive = 1;

// Reads a (bus name, object path) structure. AT-SPI writes "no element" as the null path, so that
// becomes none here and callers never hold an element that can't be called.
std::optional<AccessibleElement> elementOf(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) {
        return std::nullopt;
    }
    const QDBusArgument argument = value.value<QDBusArgument>();
    // Extraction from a QDBusArgument gives the caller no error status, so the shape is checked
    // before reading.
    if (argument.currentType() != QDBusArgument::StructureType) {
        return std::nullopt;
    }
    QString service;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> service >> path;
    argument.endStructure();
    if (service.isEmpty() || path.path().isEmpty() || path.path() == QLatin1String("/org/a11y/atspi/null")) {
        return std::nullopt;
    }
    return AccessibleElement{service, path.path()};
}

}  // namespace

AtspiAccessibilityClient::AtspiAccessibilityClient(QDBusConnection sessionBus,
                                                   std::unique_ptr<AccessibilityProbe> probe,
                                                   std::chrono::milliseconds timeout)
    : session_(std::move(sessionBus)), probe_(std::move(probe)), timeoutMs_(static_cast<int>(timeout.count())) {
    if (!probe_) {
        // Built from the member, because the parameter has already been moved from.
        probe_ = std::make_unique<AtspiAccessibilityProbe>(session_);
    }
}

AtspiAccessibilityClient::~AtspiAccessibilityClient() {
    // QtDBus keeps named connections in a process-wide table, so dropping the handles would not
    // close this one. The name is empty when no connection is held.
    if (!connectionName_.isEmpty()) {
        QDBusConnection::disconnectFromBus(connectionName_);
    }
}

bool AtspiAccessibilityClient::isTrusted() {
    return probe_->offersXTest() && probe_->bus() == AccessibilityBus::enabled;
}

// Gives a handle to the shared connection, opening it on first use. The lock is held through the
// blocking address request, so threads arriving together wait and then share one connection
// instead of each opening their own. It is released before the caller uses the handle, so element
// calls don't hold it.
std::optional<QDBusConnection> AtspiAccessibilityClient::bus() {
    std::lock_guard lock(busMutex_);
    // The address is asked for again only once the connection is lost (a restarted bus).
    if (!connectionName_.isEmpty()) {
        QDBusConnection connection(connectionName_);
        if (connection.isConnected()) {
            return connection;
        }
    }
    if (!session_.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                          QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    request.setAutoStartService(false);
    const QDBusMessage reply = session_.call(request, QDBus::Block, timeoutMs_);
    // An error, a time-out and a reply without arguments all end as an empty address, which means
    // no accessibility bus.
    const QString address = reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString();
    if (address.isEmpty()) {
        return std::nullopt;
    }
    if (address != address_ || connectionName_.isEmpty()) {
        if (!connectionName_.isEmpty()) {
            QDBusConnection::disconnectFromBus(connectionName_);
        }
        // connectToBus hands back the existing connection when a name is already in use, so each
        // attempt takes a new one: orbly-atspi-1, then orbly-atspi-2. The counter is shared by all
        // clients in the process while busMutex_ belongs to one, hence the atomic.
        static std::atomic<int> counter{0};
        connectionName_ = QStringLiteral("orbly-atspi-%1").arg(++counter);
        address_ = address;
        QDBusConnection::connectToBus(address, connectionName_);
    }
    QDBusConnection connection(connectionName_);
    if (!connection.isConnected()) {
        QDBusConnection::disconnectFromBus(connectionName_);
        // With the name cleared, the next call connects again even if the address is the same.
        connectionName_.clear();
        return std::nullopt;
    }
    return connection;
}

// No bus, an error reply and a time-out all come back as none, so callers can't tell an element
// that lacks the interface from one that didn't answer.
std::optional<QDBusMessage> AtspiAccessibilityClient::call(const AccessibleElement& element, const QString& interface,
                                                           const QString& method, const QVariantList& arguments) {
    const auto connection = bus();
    if (!connection) {
        return std::nullopt;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(element.service, element.path, interface, method);
    request.setArguments(arguments);
    request.setAutoStartService(false);
    // The thread's override wins over the client's own time-out. It bounds a single call, not the
    // whole method: a method that makes ten calls can wait ten times as long.
    const auto timeout = AccessibilityCallTimeout::current();
    const QDBusMessage reply =
        connection->call(request, QDBus::Block, timeout ? static_cast<int>(timeout->count()) : timeoutMs_);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return std::nullopt;
    }
    return reply;
}

// Asks the bus daemon for its connections, then for each one's process, until the pid matches. The
// daemon is addressed as if it were an element so that call() can be reused. If a process has
// several connections, the first one listed is taken.
std::optional<AccessibleElement> AtspiAccessibilityClient::application(std::int32_t pid) {
    const AccessibleElement daemon{QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")};
    const auto names = call(daemon, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    // A pid of 0 would match an unreadable reply, since toUInt() gives 0 for it, and a negative
    // one would turn into a large unsigned number in the cast below.
    if (!names || pid <= 0) {
        return std::nullopt;
    }
    // Our own connection is left out, or a search for this process's pid could return the client
    // itself.
    const auto connection = bus();
    const QString own = connection ? connection->baseService() : QString();
    for (const QString& name : names->arguments().value(0).toStringList()) {
        // Well-known names are only aliases of connections that also have a unique name such as
        // ":1.5", so asking about them would repeat work.
        if (!name.startsWith(QLatin1Char(':')) || name == own) {
            continue;
        }
        const auto reply = call(daemon, QStringLiteral("org.freedesktop.DBus"),
                                QStringLiteral("GetConnectionUnixProcessID"), {name});
        // A connection that closed after ListNames gives no reply here and is passed over.
        if (reply && reply->arguments().value(0).toUInt() == static_cast<std::uint32_t>(pid)) {
            return AccessibleElement{name, kRootPath};
        }
    }
    return std::nullopt;
}

std::optional<AccessibleElement> AtspiAccessibilityClient::focusedWindow(const AccessibleElement& application) {
    // At most 64 children are looked at, and one whose state can't be read is skipped rather than
    // ending the search.
    for (const AccessibleElement& window : children(application, 64)) {
        const auto state = call(window, kAccessible, QStringLiteral("GetState"));
        if (!state) {
            continue;
        }
        const QVariant value = state->arguments().value(0);
        if (!value.canConvert<QDBusArgument>()) {
            continue;
        }
        QList<std::uint32_t> bits;
        value.value<QDBusArgument>() >> bits;
        // The first word holds states 0 to 31, which is enough for the active state.
        if (!bits.isEmpty() && (bits.front() & (1u << kStateActive)) != 0) {
            return window;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> AtspiAccessibilityClient::role(const AccessibleElement& element) {
    const auto reply = call(element, kAccessible, QStringLiteral("GetRole"));
    if (!reply || reply->arguments().isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    // The flag keeps a value that isn't a number from passing as role 0.
    const std::uint32_t value = reply->arguments().front().toUInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Costs one call for the count and one per child, so 10 children take 11 calls; the limit bounds
// that. Children that fail or are null are left out, so a position in the result need not be the
// child's index in the application.
std::vector<AccessibleElement> AtspiAccessibilityClient::children(const AccessibleElement& element, int limit) {
    const auto count = call(element, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                            {kAccessible, QStringLiteral("ChildCount")});
    if (!count) {
        return {};
    }
    // An unreadable count converts to 0, and the loop then doesn't run.
    const int total = qvariant_cast<QDBusVariant>(count->arguments().value(0)).variant().toInt();
    std::vector<AccessibleElement> result;
    for (int i = 0; i < std::min(total, limit); ++i) {
        const auto child = call(element, kAccessible, QStringLiteral("GetChildAtIndex"), {i});
        if (!child) {
            continue;
        }
        if (auto found = elementOf(child->arguments().value(0))) {
            result.push_back(std::move(*found));
        }
    }
    return result;
}

std::optional<QString> AtspiAccessibilityClient::documentAttribute(const AccessibleElement& element,
                                                                   const QString& name) {
    const auto reply = call(element, kDocument, QStringLiteral("GetAttributeValue"), {name});
    if (!reply) {
        return std::nullopt;
    }
    const QVariant value = reply->arguments().value(0);
    // An empty value is treated like a missing attribute.
    if (value.metaType() != QMetaType::fromType<QString>() || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<QVariant> AtspiAccessibilityClient::property(const AccessibleElement& element, const QString& interface,
                                                           const QString& name) {
    const auto reply = call(element, kProperties, QStringLiteral("Get"), {interface, name});
    if (!reply || reply->arguments().isEmpty()) {
        return std::nullopt;
    }
    // Properties.Get wraps its value in a variant; it is unwrapped here so that callers see the
    // plain value, or a QDBusArgument for a structure such as Parent.
    return qvariant_cast<QDBusVariant>(reply->arguments().front()).variant();
}

std::optional<std::optional<AccessibleElement>> AtspiAccessibilityClient::matchFocused(const AccessibleElement& root) {
    // The fields are positional: states, attributes, roles and interfaces, each followed by its
    // match type, then the invert flag. A changed order or integer type changes the D-Bus
    // signature, and the call no longer fits the method.
    QDBusArgument rule;
    rule.beginStructure();
    // States travel as two 32-bit words, low word first, the same layout states() reads. The shift
    // relies on the focused state lying in the low word.
    rule << QList<qint32>{qint32(1) << AccessibleState::focused, 0};
    rule << kMatchAll;
    // An empty map has no entries to take its types from, so they are given explicitly.
    rule.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    rule.endMap();
    rule << kMatchAll;
    rule << QList<qint32>{};
    rule << kMatchAll;
    rule << QStringList{};
    rule << kMatchAll;
    rule << false;
    rule.endStructure();
    // The 1 is the number of matches wanted, as only one element is returned.
    const auto reply = call(root, QStringLiteral("org.a11y.atspi.Collection"), QStringLiteral("GetMatches"),
                            {QVariant::fromValue(rule), kSortCanonical, qint32(1), true});
    if (!reply || reply->arguments().isEmpty() || !reply->arguments().front().canConvert<QDBusArgument>()) {
        return std::nullopt;
    }
    const QDBusArgument matches = reply->arguments().front().value<QDBusArgument>();
    if (matches.currentType() != QDBusArgument::ArrayType) {
        return std::nullopt;
    }
    std::optional<AccessibleElement> found;
    matches.beginArray();
    while (!matches.atEnd()) {
        QString service;
        QDBusObjectPath path;
        matches.beginStructure();
        matches >> service >> path;
        matches.endStructure();
        // The first usable match is kept, but reading goes on so that the array is consumed before
        // endArray().
        if (!found && !service.isEmpty() && path.path() != QLatin1String("/org/a11y/atspi/null")) {
            found = AccessibleElement{service, path.path()};
        }
    }
    matches.endArray();
    // An empty inner value means the collection answered and found nothing focused.
    // focusedElement() depends on that difference to decide whether to read states itself.
    return found;
}

// Tries the collection query first, then walks the tree breadth first, nearest elements before
// deeper ones. None means either that nothing is focused or that the walk reached its limit.
std::optional<AccessibleElement> AtspiAccessibilityClient::focusedElement(const AccessibleElement& application) {
    const auto direct = matchFocused(application);
    if (direct && *direct) {
        return *direct;
    }
    // GetMatches stays on the application's connection: pages of a web view live behind
    // children served by another one. Without Collection, every element's state is read.
    const bool walkStates = !direct.has_value();
    // Elements stay in the vector and next marks the head, so queue.size() - next is the number
    // still waiting.
    std::vector<AccessibleElement> queue{application};
    std::size_t next = 0;
    int read = 0;
    while (next < queue.size() && read < kWalkLimit) {
        const AccessibleElement element = queue[next++];
        ++read;
        // A different bus name means another connection serves this element, so the query on the
        // application could not cover it.
        if (element.service != application.service) {
            if (const auto behind = matchFocused(element); behind && *behind) {
                return *behind;
            }
        }
        // Skipped when the application's collection answered, which saves a call per element. The
        // application itself is never taken as the focused element.
        if (walkStates && !(element == application)) {
            if (const auto bits = states(element); bits && ((*bits >> AccessibleState::focused) & 1u)) {
                return element;
            }
        }
        // Elements read plus elements waiting never pass 300. After the application is read, room
        // is 300 - 1 - 0 = 299; if it has that many children, the next step gives 300 - 2 - 298 =
        // 0. Children are then no longer fetched, but those already waiting are still examined.
        const int room = kWalkLimit - read - static_cast<int>(queue.size() - next);
        if (room <= 0) {
            continue;
        }
        for (AccessibleElement& child : children(element, room)) {
            queue.push_back(std::move(child));
        }
    }
    return std::nullopt;
}

std::optional<AccessibleElement> AtspiAccessibilityClient::parent(const AccessibleElement& element) {
    const auto value = property(element, kAccessible, QStringLiteral("Parent"));
    // The null path, as a parentless element may report, comes back as none through elementOf().
    return value ? elementOf(*value) : std::nullopt;
}

std::optional<std::uint64_t> AtspiAccessibilityClient::states(const AccessibleElement& element) {
    const auto reply = call(element, kAccessible, QStringLiteral("GetState"));
    if (!reply || reply->arguments().isEmpty() || !reply->arguments().front().canConvert<QDBusArgument>()) {
        return std::nullopt;
    }
    QList<std::uint32_t> words;
    reply->arguments().front().value<QDBusArgument>() >> words;
    std::uint64_t bits = 0;
    // Joins the words with the low one first: {4096, 2} gives 4096 + 2 * 2^32 = 8589938688. Each
    // word is widened before the shift, since shifting a 32-bit value by 32 is undefined. A
    // missing second word leaves the upper states unset, and words past the second are ignored.
    for (qsizetype i = 0; i < std::min<qsizetype>(words.size(), 2); ++i) {
        bits |= std::uint64_t(words[i]) << (32 * i);
    }
    return bits;
}

// A failed call and an element without attributes both give an empty map.
std::map<QString, QString> AtspiAccessibilityClient::attributes(const AccessibleElement& element) {
    std::map<QString, QString> result;
    const auto reply = call(element, kAccessible, QStringLiteral("GetAttributes"));
    if (!reply || reply->arguments().isEmpty() || !reply->arguments().front().canConvert<QDBusArgument>()) {
        return result;
    }
    const QDBusArgument map = reply->arguments().front().value<QDBusArgument>();
    if (map.currentType() != QDBusArgument::MapType) {
        return result;
    }
    map.beginMap();
    while (!map.atEnd()) {
        QString key;
        QString value;
        map.beginMapEntry();
        map >> key >> value;
        map.endMapEntry();
        result[key] = value;
    }
    map.endMap();
    return result;
}

// Gives the first selection, or the caret as a range of length 0 when nothing is selected. None
// means that the element's text could not be asked, not that the selection is empty.
std::optional<AccessibleTextRange> AtspiAccessibilityClient::selection(const AccessibleElement& element) {
    const auto count = call(element, kText, QStringLiteral("GetNSelections"));
    if (!count || count->arguments().isEmpty()) {
        return std::nullopt;
    }
    if (count->arguments().front().toInt() > 0) {
        const auto range = call(element, kText, QStringLiteral("GetSelection"), {qint32(0)});
        if (!range || range->arguments().size() < 2) {
            return std::nullopt;
        }
        const int start = range->arguments().at(0).toInt();
        const int end = range->arguments().at(1).toInt();
        // Either end may come first: 9 and 4 give location 4 and length 5.
        return AccessibleTextRange{std::min(start, end), std::abs(end - start)};
    }
    const auto caret = property(element, kText, QStringLiteral("CaretOffset"));
    if (!caret) {
        return std::nullopt;
    }
    bool ok = false;
    const int offset = caret->toInt(&ok);
    return ok ? std::optional(AccessibleTextRange{offset, 0}) : std::nullopt;
}

std::optional<int> AtspiAccessibilityClient::characterCount(const AccessibleElement& element) {
    const auto count = property(element, kText, QStringLiteral("CharacterCount"));
    if (!count) {
        return std::nullopt;
    }
    bool ok = false;
    const int value = count->toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// The offsets are passed on as given. An empty string is a valid answer and differs from none,
// which stands for a failed call or a reply that isn't a string.
std::optional<QString> AtspiAccessibilityClient::text(const AccessibleElement& element, int start, int end) {
    const auto reply = call(element, kText, QStringLiteral("GetText"), {qint32(start), qint32(end)});
    if (!reply || reply->arguments().isEmpty() || reply->arguments().front().metaType() != QMetaType::fromType<QString>()) {
        return std::nullopt;
    }
    return reply->arguments().front().toString();
}

// Needs both the interface that replaceText() calls and the editable state, because an element can
// offer the interface while its text is read-only. The state is read only once the interface is
// found.
bool AtspiAccessibilityClient::isEditable(const AccessibleElement& element) {
    const auto interfaces = call(element, kAccessible, QStringLiteral("GetInterfaces"));
    if (!interfaces || !interfaces->arguments().value(0).toStringList().contains(kEditableText)) {
        return false;
    }
    const auto bits = states(element);
    return bits && ((*bits >> AccessibleState::editable) & 1u);
}

// Deletes the range, then inserts at its start; text before that point doesn't move, so the
// location still holds for the second call. A length of 0 is a plain insertion. False says that
// one of the two steps failed, not that the text is as it was.
bool AtspiAccessibilityClient::replaceText(const AccessibleElement& element, AccessibleTextRange range,
                                           const QString& replacement) {
    if (range.length > 0) {
        // DeleteText takes a start and an end, so location 4 with length 5 is sent as 4 and 9.
        const auto deleted = call(element, kEditableText, QStringLiteral("DeleteText"),
                                  {qint32(range.location), qint32(range.location + range.length)});
        if (!deleted || !deleted->arguments().value(0).toBool()) {
            return false;
        }
    }
    // Bytes and characters differ outside ASCII: "é" is one character but counts as 2.
    const QByteArray utf8 = replacement.toUtf8();
    const auto inserted = call(element, kEditableText, QStringLiteral("InsertText"),
                               {qint32(range.location), replacement, qint32(utf8.size())});
    return inserted && inserted->arguments().value(0).toBool();
}

}  // namespace orbly::platform
