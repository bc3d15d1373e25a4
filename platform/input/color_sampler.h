#pragma once

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orbly::platform {

// A colour read off the screen, sRGB components 0…1.
struct SampledColor {
    double red = 0;
    double green = 0;
    double blue = 0;

    bool operator==(const SampledColor&) const = default;
};

// What a sampling gave: the colour picked; nothing when the user cancelled, or when the
// sampler could not open (`refused`: another program holds the pointer or the keyboard,
// or there is no display).
struct SampleResult {
    std::optional<SampledColor> color;
    bool refused = false;

    bool operator==(const SampleResult&) const = default;
};

// The screen colour sampler: the user points at any pixel of the desktop and clicks it, or
// cancels. Main thread only.
class ColorSampler {
public:
    using Completion = std::function<void(SampleResult)>;

    virtual ~ColorSampler() = default;
    // Shows the sampler. `done` runs once, on the main thread and never inside this call,
    // with what the sampling gave. A call while sampling gives the new caller nothing at
    // once.
    virtual void sample(Completion done) = 0;
    virtual bool isSampling() const = 0;
};

// For tests: remembers each opening; the test answers.
class FakeColorSampler final : public ColorSampler {
public:
    void sample(Completion done) override {
        ++openings;
        pending.push_back(std::move(done));
    }
    bool isSampling() const override { return !pending.empty(); }
    // Answers the oldest opening.
    void answer(std::optional<SampledColor> color) { answer(SampleResult{color, false}); }
    void answer(SampleResult result) {
        if (pending.empty()) {
            return;
        }
        Completion done = std::move(pending.front());
        pending.erase(pending.begin());
        done(result);
    }

    int openings = 0;
    std::vector<Completion> pending;
};

class X11Connection;
class X11Loupe;

// Over X11: grabs pointer and keyboard on the root window with a crosshair cursor and
// shows a loupe of the pixels round the pointer beside it. A left click reads the root
// window's pixel there (X11 pixels taken as sRGB), Escape or a right click cancels, and a
// grab another client holds refuses at once (logged with the grab's status).
class X11ColorSampler final : public ColorSampler {
public:
    // An empty display name means $DISPLAY.
    explicit X11ColorSampler(QByteArray displayName = {});
    ~X11ColorSampler() override;

    void sample(Completion done) override;
    bool isSampling() const override { return static_cast<bool>(done_); }

    // The loupe's magnified square, in screen pixels a side (odd).
    static constexpr int loupePixels = 11;
    static constexpr int loupeZoom = 10;

private:
    bool grab();
    void handle(const void* event);
    void finish(SampleResult result);
    std::optional<SampledColor> pixelAt(int x, int y);
    void moveLoupe(int x, int y);

    QByteArray displayName_;
    std::unique_ptr<X11Connection> connection_;
    std::unique_ptr<X11Loupe> loupe_;
    Completion done_;
    std::uint32_t cursor_ = 0;
    std::uint8_t escapeKeycode_ = 0;
    std::optional<SampledColor> picked_;
    bool pressed_ = false;
};

// The root-window pixel value of a visual, as components 0…1 (masks of any width).
SampledColor colorFromPixel(std::uint32_t pixel, std::uint32_t redMask, std::uint32_t greenMask,
                            std::uint32_t blueMask);

}  // namespace orbly::platform
