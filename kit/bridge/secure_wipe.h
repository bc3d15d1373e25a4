#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <string>

// Overwriting buffers that held a verification code before their memory goes back to the
// allocator.
//
// QString and QByteArray share one buffer between copies. Only a holder that owns its
// buffer alone may overwrite it: overwriting a shared buffer would change every other
// copy's value. So a wipe zeroes the buffer when this holder is its only owner and
// otherwise only lets go of it; the last holder to wipe does the zeroing. Static and
// raw data (literals, fromRawData) belong to nobody and are never written. The whole
// allocation is zeroed, the spare capacity before and after the text included, because
// Qt moves text inside its allocation when it grows or is cut at the front.
//
// std::string is never shared: a wipe zeroes its whole capacity, the small-string buffer
// inside the object included.
//
// Copies that libraries make inside their own code (a parser's token buffer, a buffer
// that was reallocated while growing) cannot be reached from here.
namespace orbly::secure {

// Zeroes the buffer of `text` (its whole allocation) when `text` is its only owner, and
// keeps the allocation and the size; true when it zeroed. Shared, static and null
// buffers are left as they are.
bool zeroInPlace(QString& text) noexcept;
bool zeroInPlace(QByteArray& bytes) noexcept;

// Zeroes as zeroInPlace does, then empties the value (releasing the buffer).
void wipe(QString& text) noexcept;
void wipe(QByteArray& bytes) noexcept;

// Zeroes the whole capacity and empties the string (the capacity stays, zeroed).
void wipe(std::string& text) noexcept;

// Zeroes every string value inside a JSON value (keys cannot be written in place).
void wipeStrings(nlohmann::json& value) noexcept;

}  // namespace orbly::secure
