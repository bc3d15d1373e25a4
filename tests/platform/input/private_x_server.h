#pragma once

#include <QByteArray>
#include <QStringList>

namespace orbly::testing {

// An Xvfb of this test program's own (1920×1080), so that moving the pointer and pressing
// keys never meets another test running beside it. Started on first use, stopped at exit.
class PrivateXServer {
public:
    // Nothing when Xvfb cannot start here.
    static const PrivateXServer* shared();

    // ":<n>", for xcb_connect and DISPLAY.
    const QByteArray& display() const { return display_; }

    // Runs xdotool against this server; true when it exits with 0.
    bool xdotool(const QStringList& arguments) const;

private:
    QByteArray display_;
};

}  // namespace orbly::testing
