/*
 * Checks two decisions from tables of cases: whether a renderer's name means drawing on the
 * processor, and whether the app should therefore choose Qt Quick's software backend. The second
 * takes the environment and the renderer as callbacks, so no real variable or OpenGL context is
 * needed.
 */
#include "platform/panel/scene_graph_choice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orbly::platform {
namespace {

TEST(SceneGraphChoice, KnowsTheRasterizersThatRunOnTheProcessor) {
    const std::map<QString, bool> renderers{
        {QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), true},
        {QStringLiteral("softpipe"), true},
        {QStringLiteral("Software Rasterizer"), true},
        // A hardware driver built with LLVM is no software rasterizer.
        {QStringLiteral("AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)"), false},
        {QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), false},
        {QStringLiteral("virgl (AMD Radeon RX 580 Series)"), false},
        {QStringLiteral("NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2"), false},
    };
    for (const auto& [renderer, software] : renderers) {
        EXPECT_EQ(SceneGraphChoice::isSoftwareRasterizer(renderer), software) << renderer.toStdString();
    }
}

TEST(SceneGraphChoice, TheUsersChoiceWinsAndSavesTheQuestion) {
    struct Case {
        std::map<std::string, QByteArray> environment;
        std::optional<QString> renderer;
        bool software;
        bool asked;
    };
    // A false result means that the app makes no choice of its own, not that hardware draws. With
    // QT_QUICK_BACKEND set to software and llvmpipe as the renderer, the answer is still false,
    // because the variable already decides.
    const Case cases[] = {
        {{}, QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), true, true},
        {{}, QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), false, true},
        // No OpenGL at all: Qt Quick is left to decide.
        {{}, std::nullopt, false, true},
        {{{"QT_QUICK_BACKEND", "rhi"}}, QStringLiteral("llvmpipe"), false, false},
        {{{"QSG_RHI_BACKEND", "opengl"}}, QStringLiteral("llvmpipe"), false, false},
        {{{"QT_QUICK_BACKEND", "software"}}, QStringLiteral("llvmpipe"), false, false},
    };
    for (const Case& c : cases) {
        bool asked = false;
        const bool software = SceneGraphChoice::prefersSoftware(
            [&c](const char* name) {
                const auto it = c.environment.find(name);
                // A variable missing from the case reads as an empty array, just as qgetenv gives
                // for an unset one.
                return it == c.environment.end() ? QByteArray() : it->second;
            },
            [&] {
                // Set only when the renderer is really requested, so the test can tell a skipped
                // query from one whose answer was ignored.
                asked = true;
                return c.renderer;
            });
        EXPECT_EQ(software, c.software) << c.renderer.value_or(QStringLiteral("none")).toStdString();
        EXPECT_EQ(asked, c.asked);
    }
}

}  // namespace
}  // namespace orbly::platform
