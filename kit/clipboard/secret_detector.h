#pragma once

#include "kit/clipboard/clipboard_secret.h"

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// Decides whether copied text is a credential (an API key, a token, a private key) and
// what masked preview may be shown for it. Pure functions; the patterns are compiled once.
namespace orbly::SecretDetector {

struct Rule {
    ClipboardSecret::Kind kind;
    QRegularExpression regex;  // matches the whole candidate
};

// The vendor rules in the order they are tried; the first match decides the kind.
const std::vector<Rule>& rules();

// A secret with `kept` false, or nothing.
std::optional<ClipboardSecret> detect(QStringView text);

// The preview of a token: the kind's visible head, "…" and the last four characters.
QString mask(QStringView token, ClipboardSecret::Kind kind);

// The generic token test: 32 to 512 mixed-class characters of high entropy.
bool looksLikeToken(QStringView candidate);

// Shannon entropy in bits per code point.
double entropy(QStringView candidate);

// Share of adjacent code points whose classes (upper, lower, digit, other) differ.
double transitionRatio(QStringView candidate);

}  // namespace orbly::SecretDetector
