#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class QMimeData;

namespace orbly::platform {

// The whole contents of the clipboard: the owner's formats (MIME types or X target
// names) in its order, each with its bytes.
struct ClipboardSnapshot {
    QList<std::pair<QString, QByteArray>> formats;

    bool operator==(const ClipboardSnapshot&) const = default;
};

// What a snapshot may hold together: 16 MiB.
inline constexpr qsizetype kSnapshotLimit = 16 * 1024 * 1024;

// The desktop's clipboard (the X CLIPBOARD selection) as the clipboard features read and
// write it. X11 has no change count: the clipboard counts every change it is told of,
// its own writes included, and reports each through `changed`. Types are the type
// identifiers the clipboard policy speaks ("public.png", "public.file-url", the
// concealed marker …), translated from MIME types by one table. Main thread only.
class SystemClipboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // False when the server cannot tell the app about changes (no XFIXES): capture stays
    // off rather than polling.
    virtual bool isAvailable() const = 0;
    virtual std::int64_t changeCount() const = 0;
    // Whether the app itself still holds what it wrote last.
    virtual bool ownsContents() const = 0;

    // The type identifiers of the current contents; empty when there are none.
    virtual QStringList types() = 0;
    // The plain text, when offered.
    virtual std::optional<QString> string() = 0;
    // The first web or mail link of the URL list, when offered.
    virtual std::optional<QString> urlString() = 0;
    // The bytes of one image type ("public.png", "public.tiff", "public.jpeg").
    virtual std::optional<QByteArray> data(QStringView type) = 0;
    // The URL objects offered (URL list or the file manager's list); nothing when the
    // read failed.
    virtual std::optional<QList<QUrl>> urlObjects() = 0;

    // Writes replace the contents; each moves the change count.
    // Text; a concealed one carries the password-manager markers, a transient one the
    // empty marker history keepers skip.
    virtual void writeText(const QString& text, bool concealed, bool transient = false) = 0;
    // A one-time code: concealed and transient, so history keepers skip it.
    virtual void writeCode(const QString& code) = 0;
    // A link as text and as a URL list.
    virtual void writeURL(const QString& link) = 0;
    virtual void writeImage(QStringView type, const QByteArray& bytes) = 0;
    // Absolute paths as file URLs (URL list and the file manager's list).
    virtual void writeFiles(const QStringList& paths) = 0;
    virtual void clear() = 0;

    // Every format the current owner offers with its bytes; nothing when they come to more
    // than kSnapshotLimit together.
    virtual std::optional<ClipboardSnapshot> snapshot() = 0;
    // Puts a snapshot back, with the transient marker added: what it holds is the user's
    // already. An empty snapshot leaves the clipboard cleared.
    virtual void restore(const ClipboardSnapshot& snapshot) = 0;

    // The PRIMARY selection: what is selected, which terminals paste with Shift+Insert.
    // Writes there never move the change count.
    virtual void writePrimaryText(const QString& text, bool concealed, bool transient) = 0;
    // Whether the app still holds what it wrote last into PRIMARY.
    virtual bool ownsPrimary() const = 0;
    // As snapshot(), of PRIMARY.
    virtual std::optional<ClipboardSnapshot> primarySnapshot() = 0;
    // PRIMARY's plain text, when offered: what is selected now.
    virtual std::optional<QString> primaryText() = 0;
    // Puts PRIMARY back as it was (no marker added); an empty snapshot gives it up.
    virtual void restorePrimary(const ClipboardSnapshot& snapshot) = 0;

    // How many times the program that owns `window` (any window of its X client) has read
    // content of CLIPBOARD or PRIMARY from the app since the app started: the sign that a
    // paste sent to it arrived. 0 where the app cannot tell.
    virtual std::int64_t readsBy(std::uint32_t window) const = 0;

Q_SIGNALS:
    // The contents changed (the count has moved already).
    void changed();
};

// The file URLs among URL objects: all of them when every object is a file URL, else none
// (a failed read or a mixed list gives nothing).
QList<QUrl> urlsFromObjects(const std::optional<QList<QUrl>>& objects);

// One table between MIME types and the type identifiers.
namespace ClipboardTypes {
inline constexpr QStringView concealed = u"org.nspasteboard.ConcealedType";
inline constexpr QStringView passwordHint = u"x-kde-passwordManagerHint";
inline constexpr QStringView transient = u"org.nspasteboard.TransientType";
inline constexpr QStringView uriList = u"text/uri-list";
inline constexpr QStringView gnomeFiles = u"x-special/gnome-copied-files";

// The MIME type an image identifier is read and written as; empty for others.
QString mimeForImage(QStringView type);
// The identifiers of MIME formats. `read` fetches a format's bytes when the decision
// needs them (the URL list, the password-manager hint).
QStringList identifiers(const QStringList& formats, const std::function<QByteArray(const QString&)>& read);
// The URLs of a URL list (comments and blank lines skipped).
QList<QUrl> parseURIList(const QByteArray& list);
// The file URLs of the file manager's list ("copy" or "cut" on the first line).
QList<QUrl> parseGnomeFiles(const QByteArray& list);
// What the writes put on the clipboard.
QMimeData* mimeForText(const QString& text, bool isConcealed, bool isTransient = false);
// Concealed text that also carries the transient marker (empty data).
QMimeData* mimeForCode(const QString& code);
QMimeData* mimeForURL(const QString& link);
QMimeData* mimeForImage(QStringView type, const QByteArray& bytes);
QMimeData* mimeForFiles(const QStringList& paths);
// A snapshot's formats plus the transient marker.
QMimeData* mimeForSnapshot(const ClipboardSnapshot& snapshot);
// Whether a format is the selection protocol's own (TARGETS, TIMESTAMP …) or Qt's alias of
// an image, not the owner's content.
bool isProtocolTarget(QStringView format);
// The formats of a source and their bytes, in order, protocol targets left out; nothing
// past the limit.
std::optional<ClipboardSnapshot> snapshotOf(const QStringList& formats,
                                            const std::function<QByteArray(const QString&)>& read,
                                            qsizetype limit = kSnapshotLimit);
}  // namespace ClipboardTypes

// For tests: contents set by hand; `setContents` counts as a change from outside.
class FakeSystemClipboard final : public SystemClipboard {
    Q_OBJECT
public:
    struct Contents {
        QStringList types;
        std::optional<QString> string;
        std::optional<QString> urlString;
        QList<std::pair<QString, QByteArray>> data;
        std::optional<QList<QUrl>> urlObjects;
    };

    using SystemClipboard::SystemClipboard;

    bool isAvailable() const override { return available; }
    std::int64_t changeCount() const override { return count_; }
    bool ownsContents() const override { return owned_; }
    QStringList types() override;
    std::optional<QString> string() override;
    std::optional<QString> urlString() override { return contents_.urlString; }
    std::optional<QByteArray> data(QStringView type) override;
    std::optional<QList<QUrl>> urlObjects() override { return contents_.urlObjects; }
    void writeText(const QString& text, bool concealed, bool transient = false) override;
    void writeCode(const QString& code) override;
    void writeURL(const QString& link) override;
    void writeImage(QStringView type, const QByteArray& bytes) override;
    void writeFiles(const QStringList& paths) override;
    void clear() override;
    // The data list stands for the owner's formats; the limit is `snapshotLimit`.
    std::optional<ClipboardSnapshot> snapshot() override;
    void restore(const ClipboardSnapshot& snapshot) override;
    void writePrimaryText(const QString& text, bool concealed, bool transient) override;
    bool ownsPrimary() const override { return primaryOwned_; }
    std::optional<ClipboardSnapshot> primarySnapshot() override;
    std::optional<QString> primaryText() override { return primary_; }
    void restorePrimary(const ClipboardSnapshot& snapshot) override;
    std::int64_t readsBy(std::uint32_t window) const override;

    // Another application copies.
    void setContents(Contents contents);
    // The count moves without a signal (a change not yet delivered).
    void bumpSilently() { ++count_; }
    const Contents& contents() const { return contents_; }
    // Another application selects text (it owns PRIMARY then).
    void setPrimary(std::optional<QString> text);
    const std::optional<QString>& primary() const { return primary_; }
    // The program of that window reads the selection it was sent a paste for.
    void readBy(std::uint32_t window) { ++reads_[window]; }

    bool available = true;
    qsizetype snapshotLimit = kSnapshotLimit;
    int typeReads = 0;
    int writes = 0;

private:
    void own(Contents contents);

    Contents contents_;
    std::int64_t count_ = 0;
    bool owned_ = false;
    std::optional<QString> primary_;
    bool primaryOwned_ = false;
    std::map<std::uint32_t, std::int64_t> reads_;
};

}  // namespace orbly::platform
