// Fuzzes the line editor of Codex's config.toml. The first input byte picks the helper's
// path (plain, or with quotes, backslashes, controls and non-ASCII); the rest is the
// file. Where the file is one a TOML reader loads (judged by the small reader in
// toml_check.cpp), an install that succeeds must give a file that loads too, with the
// top-level notify running the helper, and an uninstall must give a file that loads
// without it; an install undone by an uninstall gives the file back. Files no reader
// loads are only run for the sanitizers: what an edit gives for them cannot be judged.

#include "fuzz/fuzz_support.h"
#include "fuzz/toml_check.h"
#include "kit/agents/codex_config_editor.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

using orbly::CodexConfigEditor;
using orbly::fuzz::require;
using orbly::fuzz::TomlCheck;

constexpr const char* kTarget = "codex config fuzzer";

TomlCheck check(const QByteArray& bytes) {
    return orbly::fuzz::checkToml(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orbly::fuzz::Input input(data, size);
    static const QString paths[] = {
        QStringLiteral("/usr/libexec/orbly/orbly-hook"),
        QStringLiteral("/home/zoë/\"q\" \\b\t\u007f\x01 \U0001F600/orbly-hook"),
    };
    const QString& hookPath = paths[input.byte() % 2];
    const QByteArray text = input.rest().toByteArray();
    const TomlCheck before = check(text);

    const auto status = CodexConfigEditor::status(text, hookPath);
    const auto installed = CodexConfigEditor::install(text, hookPath);
    if (installed) {
        require(installed->newText.has_value(), kTarget, "an install without text");
        const QByteArray& result = *installed->newText;
        require(CodexConfigEditor::status(result, hookPath) == CodexConfigEditor::Status::installed, kTarget,
                "an install is not installed");
        const auto again = CodexConfigEditor::install(result, hookPath);
        require(again && again->newText == result, kTarget, "a second install changes the file");
        if (before.loads) {
            const TomlCheck after = check(result);
            require(after.loads, kTarget, "an install gives a file no TOML reader loads");
            const std::vector<std::string> expected = {hookPath.toStdString(), "codex"};
            require(after.notify == expected, kTarget, "the installed notify does not run the helper");
        }
        if (status == CodexConfigEditor::Status::notInstalled) {
            const auto removed = CodexConfigEditor::uninstall(result, false);
            require(removed && removed->newText == text, kTarget, "install and uninstall do not give the file back");
        }
    }

    const auto removed = CodexConfigEditor::uninstall(text, false);
    if (removed) {
        require(removed->newText.has_value(), kTarget, "an uninstall of a file it did not create deletes it");
        require(CodexConfigEditor::status(removed->newText, hookPath) == CodexConfigEditor::Status::notInstalled,
                kTarget, "an uninstall leaves an own line");
        if (before.loads) {
            const TomlCheck after = check(*removed->newText);
            require(after.loads, kTarget, "an uninstall gives a file no TOML reader loads");
            require(!after.notify || after.notify != before.notify || status == CodexConfigEditor::Status::notInstalled,
                    kTarget, "an uninstall keeps the own notify");
        }
    }
    return 0;
}
