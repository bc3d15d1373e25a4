// The masker and the hook's parser on the inputs that matter: one ordinary preview (what
// every hook run pays), 1 MiB of identifier characters (our target: under 50 ms), and a
// large ordinary command.
#include "kit/agents/hook_payloads.h"
#include "kit/agents/secret_masker.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace orbly;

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

void maskTypicalCommand(benchmark::State& state) {
    const std::string command =
        "cd /home/dev/projects/shop && DB_PASSWORD=hunter2 npm run migrate -- --token abc123 && "
        "curl -H 'Authorization: Bearer tok_9fK2' https://api.example.com/v1/deploy";
    for (auto _ : state) {
        benchmark::DoNotOptimize(SecretMasker::mask(command));
    }
}
BENCHMARK(maskTypicalCommand);

void maskIdentifierMebibyte(benchmark::State& state) {
    const std::string text = identifierCharacters(1u << 20);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SecretMasker::mask(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(maskIdentifierMebibyte)->Unit(benchmark::kMillisecond);

void maskOrdinary16MiB(benchmark::State& state) {
    std::string text;
    while (text.size() < (16u << 20)) {
        text += "echo building target number 42 in /srv/app/src --verbose\n";
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(SecretMasker::mask(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(maskOrdinary16MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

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
