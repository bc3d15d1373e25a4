// The masker and the hook's parser on the inputs that matter: one ordinary preview (what
// every hook run pays), 1 MiB of identifier characters, and large ordinary texts: shell
// commands, and mixed-script prose with accents and emoji, of 1 MiB and of 16 MiB (the most
// the hook reads). Our target: at least 50 MB/s on each large input (shown as
// bytes_per_second).
//
//   cmake --build build --target bench && taskset -c 3 build/bin/bench/agents_masker_bench
#include "kit/agents/hook_payloads.h"
#include "kit/agents/secret_masker.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace orbly;

constexpr const char* kTarget = "target: at least 50 MB/s";

std::string identifierCharacters(std::size_t size) {
    const char* alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    std::string text;
    text.reserve(size);
    std::uint32_t state = 12345;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += alphabet[(state >> 16) % 63];
    }
    return text;
}

// Lines as agents show them: commands, paths, log lines and messages in several scripts,
// with a few secrets among them.
std::string ordinaryText(std::size_t size) {
    const char* lines[] = {
        "echo building target number 42 in /srv/app/src --verbose\n",
        "git commit -m \"Corrige l'accès au café: résumé des données\" && git push origin main\n",
        "2024-05-01T10:22:13Z INFO  worker=7 request_id=4f3a processed 128 items in 35ms\n",
        "Прочитать файл /home/dev/проекты/отчёт.md и исправить заголовки 📄\n",
        "npm run build -- --config ./Zürich/config.json 🚀 done in 3.2s\n",
        "会議メモを更新しました。次のステップ: テストを追加する ✅\n",
        "curl -H 'Authorization: Bearer tok_9fK2mQ7x' https://api.example.com/v1/deploy\n",
        "Σημείωση: η αναφορά είναι έτοιμη — δείτε το αρχείο report_final.pdf 👩‍💻\n",
        "export DB_PASSWORD=hunter2 && ./migrate --token abc123 --dry-run\n",
        "const résultat = calculer(données, { seuil: 0.75, mode: 'rapide' }); // naïve\n",
    };
    std::string text;
    std::size_t next = 0;
    while (text.size() < size) {
        text += lines[next % std::size(lines)];
        next += 7;
    }
    return text;
}

void maskTypicalCommand(benchmark::State& state) {
    const std::string command =
        "cd /home/dev/projects/shop && DB_PASSWORD=hunter2 npm run migrate -- --token abc123 && "
        "curl -H 'Authorization: Bearer tok_9fK2' https://api.example.com/v1/deploy";
    for (auto _ : state) {
        benchmark::DoNotOptimize(SecretMasker::mask(command));
    }
}
BENCHMARK(maskTypicalCommand);

void maskText(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(SecretMasker::mask(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetLabel(kTarget);
}

void maskIdentifierMebibyte(benchmark::State& state) {
    maskText(state, identifierCharacters(1u << 20));
}
BENCHMARK(maskIdentifierMebibyte)->Unit(benchmark::kMillisecond);

void maskOrdinaryMebibyte(benchmark::State& state) {
    maskText(state, ordinaryText(1u << 20));
}
BENCHMARK(maskOrdinaryMebibyte)->Unit(benchmark::kMillisecond);

void maskOrdinary16MiB(benchmark::State& state) {
    maskText(state, ordinaryText(16u << 20));
}
BENCHMARK(maskOrdinary16MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void maskCommands16MiB(benchmark::State& state) {
    std::string text;
    while (text.size() < (16u << 20)) {
        text += "echo building target number 42 in /srv/app/src --verbose\n";
    }
    maskText(state, text);
}
BENCHMARK(maskCommands16MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void parsePermissionRequest(benchmark::State& state) {
    const std::string payload =
        R"({"session_id":"9f1c","transcript_path":"/home/dev/.claude/projects/x/9f1c.jsonl","cwd":"/home/dev/projects/shop",)"
        R"("permission_mode":"default","hook_event_name":"PermissionRequest","tool_name":"Bash",)"
        R"("tool_input":{"command":"mysql --password=hunter2 shop && make deploy","description":"Deploy"}})";
    for (auto _ : state) {
        benchmark::DoNotOptimize(ClaudeHookInput::parse(payload));
    }
}
BENCHMARK(parsePermissionRequest);

}  // namespace

BENCHMARK_MAIN();
