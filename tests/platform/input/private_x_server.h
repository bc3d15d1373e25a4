#pragma once

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <sys/types.h>

namespace orbly::testing {

// An Xvfb of this test program's own (1920×1080), so that moving the pointer and pressing
// keys never meets another test running beside it. Started on first use, stopped at exit.
class PrivateXServer {
public:
    // Nothing when Xvfb cannot start here.
    static const PrivateXServer* shared();
    // A server of the caller's own with extra Xvfb arguments ("-extension", "XTEST"),
    // stopped when it is dropped; nothing when Xvfb cannot start.
    static std::unique_ptr<PrivateXServer> start(const QStringList& extraArguments);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":<n>", for xcb_connect and DISPLAY.
    const QByteArray& display() const { return display_; }

    // Runs xdotool against this server; true when it exits with 0.
    bool xdotool(const QStringList& arguments) const;

private:
    PrivateXServer() = default;
    QByteArray display_;
    // Set for the servers of start(); the shared one is stopped at exit.
    pid_t ownedPid_ = 0;
};

}  // namespace orbly::testing
