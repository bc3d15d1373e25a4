// The cards of the mail-code centre: arrival, copying and pasting, open, dismiss, paging,
// hovering, expiry and the timers.
#include "app/shell/clipboard_paster.h"
#include "app/mailcodes/mail_code_center.h"
#include "app/shell/notch_look.h"
#include "app/shell/notch_panel.h"
#include "kit/bridge/mail_code_text.h"
#include "platform/clipboard/system_clipboard.h"
#include "platform/feedback/screen_reader.h"

namespace orbly {

// Content that comes while codes are off, unpaired or the screen is locked is dropped, not queued,
// and the sender gets no event.
void MailCodeCenter::arrive(std::int32_t connection, MailCodeCard::Content content) {
    if (!prefs_.enabled || !prefs_.paired || screenLocked_) {
        return;
    }
    // Taken before the content is moved into the board.
    const QString id = contentID(content);
    const std::optional<QStringList> removed = ui_.board().insert(std::move(content), now());
    if (!removed) {
        return;
    }
    // The owner must be on record before sendEvent() looks it up below. Cards the board gave up to
    // make the insertion lose their owners without an event.
    owners_[id] = connection;
    for (const QString& gone : *removed) {
        owners_.erase(gone);
    }
    ui_.publish();
    model_.look().performHaptic(platform::HapticPattern::generic);
    if (env_.screenReader) {
        if (const MailCodeCard* card = ui_.board().current()) {
            env_.screenReader->announce(MailCodeText::announcement(*card));
        }
    }
    // Sent before the timer pass, which may already expire cards, so the mail app hears of the
    // showing first.
    sendEvent(id, BridgeEvent::shown);
    scheduleTimers();
}

// Does nothing once the bridge is closed or the card has no owner, so callers send the event
// before they erase the owner.
void MailCodeCenter::sendEvent(const QString& id, BridgeEvent event) {
    const auto owner = owners_.find(id);
    if (!bridge_ || owner == owners_.end()) {
        return;
    }
    bridge_->send(BridgeMessage::event(id, event), owner->second);
}

// Writes the clipboard before pasting, since the paste takes its text from there. A paste that is
// not permitted falls back to a plain copy and is reported as copied. Cards without a code, such
// as links, are left alone.
void MailCodeCenter::copyCode(const QString& id, bool paste) {
    const auto& cards = ui_.board().cards;
    const auto it = std::find_if(cards.begin(), cards.end(), [&](const MailCodeCard& card) { return card.id() == id; });
    if (it == cards.end() || !it->code()) {
        return;
    }
    const BridgeCode code = *it->code();
    if (env_.clipboard) {
        env_.clipboard->writeCode(code.code.text());
        // The count read right after the write identifies this copy; a different count later means
        // something else was copied.
        scheduleClipboardClear(env_.clipboard->changeCount(), code.clearAfter);
    }
    BridgeEvent event = BridgeEvent::copied;
    if (paste && paster_ && paster_->isTrusted()) {
        paster_->paste();
        event = BridgeEvent::pasted;
    }
    sendEvent(id, event);
    ui_.setCopiedID(id);
    // Copying again restarts the delay: copies at 0 s and 1 s retire the card at 2.2 s, not at 1.2
    // s.
    if (const auto earlier = retires_.find(id); earlier != retires_.end()) {
        timers_->cancel(earlier->second);
        retires_.erase(earlier);
    }
    const QPointer<MailCodeCenter> self(this);
    retires_[id] = timers_->schedule(retireDelay, false, true, [self, id] {
        if (self) {
            self->retires_.erase(id);
            self->retireCopied(id);
        }
    });
}

// Sends no event, as copyCode() has already reported the copy or paste. The card may have expired
// or been revoked meanwhile; then there is nothing to publish.
void MailCodeCenter::retireCopied(const QString& id) {
    // Another card may have been copied since, and its mark must stay.
    if (ui_.copiedID() == id) {
        ui_.setCopiedID(std::nullopt);
    }
    owners_.erase(id);
    if (ui_.board().remove(id)) {
        ui_.publish();
        scheduleTimers();
    }
}

// An earlier plan is dropped first, even if the new code asks for no clearing, because the
// clipboard no longer holds the earlier code. A delay that is absent or below 1 s arms nothing.
void MailCodeCenter::scheduleClipboardClear(std::int64_t changeCount, std::optional<std::int64_t> clearAfter) {
    if (clipboardClear_) {
        timers_->cancel(clipboardClear_->work);
        clipboardClear_.reset();
    }
    const std::optional<CodeClipboardClear> plan = CodeClipboardClear::make(changeCount, clearAfter, now());
    if (!plan || !clearAfter || *clearAfter < 1) {
        return;
    }
    const QPointer<MailCodeCenter> self(this);
    const double clearAt = plan->clearAt;
    // On the monotonic timer: after a sleep it runs late and the wall-clock check still clears.
    const MailCodeTimers::Id work =
        timers_->schedule(static_cast<double>(*clearAfter), false, true, [self, changeCount, clearAt] {
            if (self) {
                self->clearClipboardIfUnchanged(changeCount, clearAt);
            }
        });
    clipboardClear_ = PendingClear{*plan, work};
}

void MailCodeCenter::clearClipboardIfUnchanged(std::int64_t changeCount, double clearAt) {
    // A clock jump may have moved the pending plan.
    const CodeClipboardClear plan = clipboardClear_ ? clipboardClear_->plan : CodeClipboardClear{changeCount, clearAt};
    clipboardClear_.reset();
    if (!env_.clipboard) {
        return;
    }
    // X11 counts every change it hears of; the app must also still own the selection.
    if (plan.shouldClear(env_.clipboard->changeCount(), now() + clearSlack) && env_.clipboard->ownsContents()) {
        env_.clipboard->clear();
    }
}

// Ends a card the user opened or dismissed. The event goes out while the owner is still known.
void MailCodeCenter::finish(const QString& id, BridgeEvent event) {
    sendEvent(id, event);
    owners_.erase(id);
    if (ui_.board().remove(id)) {
        ui_.publish();
        scheduleTimers();
    }
}

void MailCodeCenter::page(std::int64_t step) {
    ui_.board().page(step);
    ui_.board().keepOpen(now(), pageOpenSeconds);
    ui_.publish();
    scheduleTimers();
}

// The long hold covers the time the pointer rests on the panel; leaving replaces it with 4 s, so
// the panel does not close at once.
void MailCodeCenter::hover(bool hovered) {
    ui_.board().keepOpen(now(), hovered ? hoverOpenSeconds : leaveOpenSeconds);
    ui_.publish();
    scheduleTimers();
}

// The one place that expires cards and decides which timer runs. A visible panel with cards gets
// the one-second ticker, which calls back here; otherwise a single deadline timer waits for the
// board's next change. The two are not left armed together.
void MailCodeCenter::scheduleTimers() {
    const double current = now();
    const QStringList expired = ui_.board().expire(current);
    for (const QString& id : expired) {
        sendEvent(id, BridgeEvent::expired);
        owners_.erase(id);
    }
    ui_.setNow(current);
    ui_.publish();
    refreshPanel();

    // Read after refreshPanel(), which may just have shown or hidden the panel.
    const bool showing = panel_ && panel_->isVisible() && !ui_.board().cards.isEmpty();
    if (!showing) {
        if (ticker_) {
            timers_->cancel(*ticker_);
            ticker_.reset();
        }
    } else if (!ticker_) {
        const QPointer<MailCodeCenter> self(this);
        // Coarse: 5 % of a second stays within the 0.2 s the ticker may drift.
        ticker_ = timers_->schedule(tickSeconds, true, false, [self] {
            if (self) {
                self->scheduleTimers();
            }
        });
    }
    if (deadline_) {
        timers_->cancel(*deadline_);
        deadline_.reset();
    }
    if (ticker_) {
        return;
    }
    const std::optional<double> next = ui_.board().nextDeadline(current);
    if (!next) {
        return;
    }
    const QPointer<MailCodeCenter> self(this);
    // The slack makes the call land after the deadline, so the pass finds it passed: at 1000 with
    // the next deadline at 1030 the timer waits 30.1 s.
    deadline_ = timers_->schedule(*next + deadlineSlack - current, false, true, [self] {
        if (self) {
            self->deadline_.reset();
            self->scheduleTimers();
        }
    });
}

}  // namespace orbly
