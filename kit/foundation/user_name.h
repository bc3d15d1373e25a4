#pragma once

#include <QString>

namespace orbly {

// The login name of the user running the app: the user database's, else $USER.
QString currentUserName();

}  // namespace orbly
