#pragma once

#include <QString>
#include <QStringView>

// Text rules the shelf's file names share.
namespace orbly::ShelfText {

// Without space separators (Zs) and tabs at either end.
QString trimmedSpaces(QStringView text);

// Control and format characters (Cc, Cf).
bool isControlOrFormat(char32_t c);

}  // namespace orbly::ShelfText
