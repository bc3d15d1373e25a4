#pragma once

#include "platform/clipboard/system_clipboard.h"

#include <QClipboard>
#include <QPointer>

#include <map>
#include <memory>

namespace orbly::platform {

// The CLIPBOARD selection through QClipboard in Clipboard mode. Qt's xcb backend turns
// the server's XFIXES owner notices into QClipboard::changed; every one counts, ours
// included (Qt reports our own write once, during the call). PRIMARY never counts.
// Without XFIXES no notices come: the clipboard reports itself unavailable. On X11 the
// requests other programs make for what the app owns are counted per program, as they
// reach the toolkit's connection.
class QtSystemClipboard final : public SystemClipboard {
    Q_OBJECT
public:
    // Needs a QGuiApplication; `xfixes` tells whether the server sends owner notices.
    QtSystemClipboard(QClipboard* clipboard, bool xfixes, QObject* parent = nullptr);
    // On the application's clipboard, asking the display for XFIXES.
    static std::unique_ptr<QtSystemClipboard> create();

    bool isAvailable() const override { return available_; }
    std::int64_t changeCount() const override { return count_; }
    bool ownsContents() const override;
    QStringList types() override;
    std::optional<QString> string() override;
    std::optional<QString> urlString() override;
    std::optional<QByteArray> data(QStringView type) override;
    std::optional<QList<QUrl>> urlObjects() override;
    void writeText(const QString& text, bool concealed, bool transient = false) override;
    void writeCode(const QString& code) override;
    void writeURL(const QString& link) override;
    void writeImage(QStringView type, const QByteArray& bytes) override;
    void writeFiles(const QStringList& paths) override;
    void clear() override;
    std::optional<ClipboardSnapshot> snapshot() override;
    void restore(const ClipboardSnapshot& snapshot) override;
    void writePrimaryText(const QString& text, bool concealed, bool transient) override;
    bool ownsPrimary() const override;
    std::optional<ClipboardSnapshot> primarySnapshot() override;
    std::optional<QString> primaryText() override;
    void restorePrimary(const ClipboardSnapshot& snapshot) override;
    std::int64_t readsBy(std::uint32_t window) const override;

    ~QtSystemClipboard() override;

private:
    class RequestFilter;

    const QMimeData* mime() const;
    void noteRequest(std::uint32_t requestor);

    QPointer<QClipboard> clipboard_;
    bool available_ = false;
    std::int64_t count_ = 0;
    std::unique_ptr<RequestFilter> requests_;
    // Content reads by X client (the resource base of the requestor's window).
    std::map<std::uint32_t, std::int64_t> reads_;
    // The bits of a window id that tell its window from the other windows of its client.
    std::uint32_t resourceMask_ = 0;
};

}  // namespace orbly::platform
