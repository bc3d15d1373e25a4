import QtQuick

// Draws nothing and lets clicks through to what lies below.
Item {
    enabled: false
}
