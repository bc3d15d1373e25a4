/*
 * Carries out what the user does with a history item: copying it back, pasting it, pinning or
 * removing it, or running an action on its text. A choice goes through copyBack, which writes the
 * clipboard, primes the change gate and only then updates the history; a paste follows when keys
 * may be posted and the copy succeeded. Every clipboard write here, clearing included, is followed
 * by priming the gate with the new count, because capture would otherwise take the moved count for
 * a new copy.
 */
#include "app/clipboard/clipboard_service.h"

#include "app/clipboard/clipboard_images.h"
#include "kit/clipboard/clipboard_smart.h"
#include "kit/foundation/app_paths.h"
#include "kit/foundation/log_categories.h"
#include "kit/foundation/main_thread.h"
#include "kit/foundation/settings_store.h"
#include "kit/notch/orbly_defaults.h"
#include "platform/observers/app_identity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace orbly {

// MARK: - Actions

void AppClipboardService::refreshCanPaste() {
    const bool trusted = env_.keys.canPost();
    if (trusted != canPaste_) {
        canPaste_ = trusted;
        Q_EMIT canPasteChanged();
    }
    // The paster is made the first time keys can be posted, and this method keeps it even when
    // that permission goes away later. A non-null paster_ therefore doesn't mean that pasting is
    // allowed; canPaste_ does.
    if (trusted && !paster_) {
        paster_ = std::make_unique<ClipboardPaster>(env_.workspace, env_.keys, env_.clipboard, env_.ownPid,
                                                    env_.pasteSchedule, env_.apps);
    }
}

// Either flag asks for a paste. Without permission to post keys the choice falls back to a plain
// copy, so the item still reaches the clipboard.
void AppClipboardService::choose(const ClipboardItem& item, bool withOption, bool paste) {
    const bool wantsPaste = withOption || paste;
    if (wantsPaste) {
        refreshCanPaste();
    }
    if (!(wantsPaste && canPaste_)) {
        copyBack(item);
        return;
    }
    refreshCanPaste();
    const bool trusted = canPaste_;
    const bool copied = copyBack(item);
    // After a failed copy the clipboard still holds its older contents, and pasting would put
    // those into the user's program. An image whose bytes can't be read makes copyBack return
    // false, so neither the collapse nor the paste happens.
    if (trusted && copied) {
        if (onRequestCollapse) {
            onRequestCollapse();
        }
        if (paster_) {
            paster_->paste();
        }
    }
}

bool AppClipboardService::copyBack(const ClipboardItem& item) {
    // The item may live in the history, which moving it to the front reallocates.
    const Uuid id = item.id;
    platform::SystemClipboard& clipboard = env_.clipboard;
    switch (item.kind()) {
    case ClipboardContent::Kind::text:
        clipboard.writeText(item.content.string(), item.secret.has_value());
        // The count read right after the write marks this secret as the current contents.
        // clearSecret compares against it later, so it must be taken before anything else writes.
        if (item.secret) {
            secretChangeCounts_[item.id] = clipboard.changeCount();
        }
        break;
    case ClipboardContent::Kind::url:
        clipboard.writeURL(item.content.string());
        break;
    case ClipboardContent::Kind::image: {
        // A missing payload returns before the gate and the history are touched, so a failed copy
        // changes neither the clipboard nor the order of items.
        const auto payload = imagePayload(item.id);
        if (!payload) {
            if (env_.beep) {
                env_.beep();
            }
            return false;
        }
        clipboard.writeImage(payload->first, payload->second);
        break;
    }
    case ClipboardContent::Kind::files:
        clipboard.writeFiles(item.content.paths());
        break;
    }
    // The service's own write is never recorded.
    gate_.prime(clipboard.changeCount());
    history_.moveToFront(id, env_.clock->now());
    publishHistory();
    schedulePersist();
    scheduleExpiry();
    markJustCopied(id);
    return true;
}

void AppClipboardService::markJustCopied(const Uuid& id) {
    justCopiedID_ = id;
    Q_EMIT justCopiedIDChanged();
    // Starting a running QTimer restarts it, so a second copy gets the full interval before its
    // mark is reset.
    copiedReset_.start();
}

void AppClipboardService::clearSecret(const Uuid& id) {
    const auto count = secretChangeCounts_.find(id);
    platform::SystemClipboard& clipboard = env_.clipboard;
    // The clipboard is emptied only while it still holds this secret. If the copy was recorded at
    // count 41 and another program has since copied something, the count is 42 or more and that
    // newer content stays. The item leaves the history either way.
    if (count != secretChangeCounts_.end() && count->second == clipboard.changeCount() && clipboard.ownsContents()) {
        clipboard.clear();
        gate_.prime(clipboard.changeCount());
    }
    history_.remove(id);
    afterChange();
}

void AppClipboardService::keepSecret(const Uuid& id) {
    history_.keepSecret(id, env_.clock->now());
    publishHistory();
    scheduleExpiry();
}

void AppClipboardService::togglePin(const Uuid& id) {
    if (const std::optional<ClipboardItem> item = history_.item(id)) {
        if (history_.setPinned(!item->isPinned, id)) {
            publishHistory();
        }
    }
    schedulePersist();
    scheduleExpiry();
}

void AppClipboardService::remove(const Uuid& id) {
    history_.remove(id);
    afterChange();
}

void AppClipboardService::clear() {
    history_.clear(false);
    afterChange();
}

void AppClipboardService::performSmartAction(ClipboardSmartAction action, const ClipboardItem& item) {
    // Secrets stop here, which is what lets the write below pass false as its secret flag.
    if (item.kind() != ClipboardContent::Kind::text || item.secret || !item.smart) {
        return;
    }
    switch (action) {
    case ClipboardSmartAction::copyHex:
    case ClipboardSmartAction::copyRGB:
    case ClipboardSmartAction::copyHSL:
    case ClipboardSmartAction::formatJSON:
    case ClipboardSmartAction::minifyJSON:
    case ClipboardSmartAction::copyWithoutPrompt: {
        const std::optional<QString> output = item.smart->output(action, item.content.string());
        if (!output) {
            if (env_.beep) {
                env_.beep();
            }
            return;
        }
        env_.clipboard.writeText(*output, false);
        gate_.prime(env_.clipboard.changeCount());
        // The result goes to the clipboard without becoming a history item; the mark lands on the
        // source item, which keeps its place.
        markJustCopied(item.id);
        return;
    }
    case ClipboardSmartAction::compose:
    case ClipboardSmartAction::reveal:
    case ClipboardSmartAction::call:
        // Only reveal has a fallback: when it yields no URL, the path held in the smart value is
        // shown instead.
        if (const std::optional<QUrl> url = item.smart->actionURL(action)) {
            if (env_.openURL) {
                env_.openURL(*url);
            }
        } else if (action == ClipboardSmartAction::reveal) {
            if (const auto* path = std::get_if<ClipboardSmart::Path>(&item.smart->value); path && env_.reveal) {
                env_.reveal(path->path);
            }
        }
        return;
    }
}

// Files are revealed one by one and links are opened; text and images do nothing. A link needs a
// scheme, so "example" alone parses as a valid relative URL but isn't opened.
void AppClipboardService::open(const ClipboardItem& item) {
    if (item.kind() == ClipboardContent::Kind::files) {
        if (env_.reveal) {
            for (const QString& path : item.content.paths()) {
                env_.reveal(path);
            }
        }
    } else if (item.kind() == ClipboardContent::Kind::url) {
        const QUrl url(item.content.string(), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && env_.openURL) {
            env_.openURL(url);
        }
    }
}

}  // namespace orbly
