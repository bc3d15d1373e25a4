// Applies the hooks installer to the user's real files, as the Coding Agents section does
// after the user reviewed the plan: `e2e_agent_hooks install|uninstall claude|codex <helper>`.
// Writes "agentHooksActive" into the app's settings file, which a running app follows.
// Prints the plan's row count and the backup made; exits 1 with the failure's text.
#include "app/agents/agent_hooks_installer.h"
#include "platform/settings/file_settings_store.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const auto known = argc == 4 ? orbly::codingAgentFromString(argv[2]) : std::nullopt;
    const bool install = argc == 4 && std::strcmp(argv[1], "install") == 0;
    if (!known || (!install && std::strcmp(argv[1], "uninstall") != 0)) {
        std::fprintf(stderr, "usage: %s install|uninstall claude|codex <orbly-hook>\n", argv[0]);
        return 2;
    }
    const orbly::CodingAgent agent = *known;
    orbly::platform::FileSettingsStore settings(orbly::platform::FileSettingsStore::defaultPath());
    orbly::AgentHooksInstaller::Environment env;
    env.settings = &settings;
    env.helperPath = QString::fromLocal8Bit(argv[3]);
    const orbly::AgentHooksInstaller installer(std::move(env));
    const auto plan = install ? installer.planInstall(agent) : installer.planUninstall(agent);
    if (!plan) {
        std::fprintf(stderr, "%s\n", qPrintable(plan.error().description()));
        return 1;
    }
    std::printf("rows %zu\n", plan->rows.size());
    const auto applied = installer.apply(*plan);
    if (!applied) {
        std::fprintf(stderr, "%s\n", qPrintable(applied.error().description()));
        return 1;
    }
    std::printf("backup %s\n", *applied ? (*applied)->c_str() : "none");
    return settings.flush() ? 0 : 1;
}
