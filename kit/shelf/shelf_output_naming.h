#pragma once

#include <QString>
#include <QStringView>

#include <functional>

// Names and places of the files the shelf writes itself (copies of files handed over by
// Shortcuts, converted files).
namespace orbly::ShelfOutputNaming {

// `base`/Orbly/Shelf Output.
QString outputFolder(const QString& base);

// A free title as a safe file name: control and format characters, line breaks, "/",
// "\\" and ":" become "-", spaces, tabs and leading dots are trimmed, and a name longer
// than 200 characters is cut to 200 keeping an extension of at most 16 characters. The
// fallback when nothing is left.
QString sanitize(QStringView text, const QString& fallback);

// The first free path in the folder for the name: the name itself, then "stem 2.ext",
// "stem 3.ext" … up to 9999, then the stem with a fresh UUID. `exists` is asked about
// the standardised candidate paths.
QString uniqueURL(const QString& name, const QString& folder, const std::function<bool(const QString&)>& exists);

// The extension of a file name (after its last dot, not counting a leading one); empty
// when it has none.
QString pathExtension(QStringView name);

}  // namespace orbly::ShelfOutputNaming
