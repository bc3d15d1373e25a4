#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Property lists as link files use them: one dictionary of texts. Reading takes the XML
// and the binary ("bplist00") forms and touches only what it needs, with every offset
// and count checked against the bytes.
namespace orbly::PropertyList {

// The text stored under `key` in the top-level dictionary; nothing when the bytes are no
// property list, the top level is no dictionary, or the entry is missing or not a text.
std::optional<QString> topLevelString(QByteArrayView bytes, QStringView key);

// An XML property list (format 1.0, with the standard header and DOCTYPE) of one
// dictionary holding `value` under `key`; nothing when a text holds characters XML 1.0
// cannot carry.
std::optional<QByteArray> xmlDictionary(QStringView key, QStringView value);

}  // namespace orbly::PropertyList
