#pragma once

#include <QString>
#include <QStringList>

namespace orbly::platform {

// Speaks a short text through the screen reader. No Linux screen reader takes
// announcements from an app outside its accessibility tree, so the backend says nothing.
class ScreenReader {
public:
    virtual ~ScreenReader() = default;
    virtual void announce(const QString& text) = 0;
};

class SilentScreenReader final : public ScreenReader {
public:
    void announce(const QString&) override {}
};

// For tests: remembers what was announced.
class FakeScreenReader final : public ScreenReader {
public:
    void announce(const QString& text) override { announced.append(text); }
    QStringList announced;
};

}  // namespace orbly::platform
