#pragma once

#include "app/shelf/shelf_conversion.h"

namespace orbly {

// The app's conversions: pictures, PDF documents, text recognition and media.
ShelfConverters shelfAppConverters();

}  // namespace orbly
