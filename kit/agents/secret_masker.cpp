#include "kit/agents/secret_masker.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orbly {

namespace {

// The expressions are written for ICU's dialect. PCRE2 runs them the same way with UTF and
// Unicode properties on (\s, \b and caseless matching by Unicode rules) and with "any"
// line breaks, which is ICU's set of line terminators for "$".
//
// Every match runs under a budget: a rule that backtracks without end on hostile input
// (16 MiB of "PASSPASS…") stops with an error, and the masker then masks everything.
// The budget grows with the text so that ordinary large texts never reach it.
constexpr std::uint32_t kBaseMatchLimit = 10'000'000;
constexpr std::uint32_t kMatchLimitPerByte = 16;
constexpr std::uint32_t kMaxMatchLimit = 1'000'000'000;
// Compiling for the JIT costs more than a short text takes to mask without it, and
// orbly-hook masks one short preview per run: only long texts get the JIT.
constexpr std::size_t kJitFromBytes = 16 * 1024;
constexpr std::uint32_t kDepthLimit = 1'000'000;
constexpr std::uint32_t kHeapLimitKiB = 64 * 1024;

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};

using Code = std::unique_ptr<pcre2_code, CodeDeleter>;

struct Rule {
    Code regex;
    // "$1" stands for the first group; without a template the whole match becomes the mask.
    std::optional<std::string> replacement;
};

struct Expressions {
    std::vector<Rule> rules;
    Code base64Run;
    bool complete = false;
};

Code compile(std::string_view pattern, bool caseless, bool jit) {
    std::unique_ptr<pcre2_compile_context, void (*)(pcre2_compile_context*)> context(
        pcre2_compile_context_create(nullptr), pcre2_compile_context_free);
    if (!context) {
        return nullptr;
    }
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);
    std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (caseless) {
        options |= PCRE2_CASELESS;
    }
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    Code code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error,
                            &errorOffset, context.get()));
    if (code && jit) {
        // Where no JIT is available the interpreter runs the expression under the same limits.
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    }
    return code;
}

const std::string kMaskAfterGroup = "$1" + std::string(SecretMasker::maskText);

Expressions build(bool jit) {
    struct Source {
        std::string_view pattern;
        bool caseless;
        std::optional<std::string> replacement;
    };
    const std::string mask(SecretMasker::maskText);
    const Source sources[] = {
        // 1. The password of a URL with user information.
        {R"re((://[^/\s:@]+:)[^@\s/]+@)re", false, "$1" + mask + "@"},
        // 2. Authorization and Proxy-Authorization headers, after an optional scheme.
        {R"re(((?:proxy-)?authorization\s*:\s*(?:bearer|basic|token|digest)?\s*)[^\s"']+)re", true,
         kMaskAfterGroup},
        // 3. API-key headers.
        {R"re(((?:x-)?api-?key\s*:\s*)[^\s"']+)re", true, kMaskAfterGroup},
        // 4. Assignments whose name holds a secret word.
        {R"re(\b([A-Za-z0-9_]*(?:TOKEN|SECRET|PASSWORD|PASSWD|PASS|API_?KEY|ACCESS_?KEY|PRIVATE_?KEY|AUTH|CREDENTIALS?|SESSION)[A-Za-z0-9_]*\s*=\s*)("[^"]*"|'[^']*'|[^\s;&|]+))re",
         true, kMaskAfterGroup},
        // 5. Secret command-line options.
        {R"re(((?:^|\s)--?(?:password|passwd|pass|token|secret|api-?key|access-?key|auth|client-secret)(?:=|\s+))("[^"]*"|'[^']*'|\S+))re",
         true, kMaskAfterGroup},
        // 6. JSON string values under secret keys.
        {R"re(("(?:password|passwd|token|secret|api_?key|access_?token|client_secret)"\s*:\s*)"[^"]*")re", true,
         "$1\"" + mask + "\""},
        // 7. Token shapes of known services: OpenAI/Anthropic keys, GitHub classic and
        //    fine-grained tokens, Slack, AWS access key ids, Google API keys, GitLab and
        //    npm tokens, JSON Web Tokens.
        {R"re(\b(?:sk-(?:ant-|proj-)?[A-Za-z0-9_\-]{16,})re"
         R"re(|gh[pousr]_[A-Za-z0-9]{20,})re"
         R"re(|github_pat_[A-Za-z0-9_]{20,})re"
         R"re(|xox[abposr]-[A-Za-z0-9\-]{10,})re"
         R"re(|AKIA[0-9A-Z]{16})re"
         R"re(|AIza[0-9A-Za-z_\-]{30,})re"
         R"re(|glpat-[A-Za-z0-9_\-]{20,})re"
         R"re(|npm_[A-Za-z0-9]{30,})re"
         R"re(|eyJ[A-Za-z0-9_\-]{8,}\.[A-Za-z0-9_\-]{8,}\.[A-Za-z0-9_\-]{8,}))re",
         false, std::nullopt},
        // 8. Private-key blocks in PEM armour, to their end line or the end of the text.
        {R"re(-----BEGIN [A-Z ]*PRIVATE KEY-----[\s\S]*?(?:-----END [A-Z ]*PRIVATE KEY-----|$))re", false,
         std::nullopt},
    };
    Expressions result;
    result.complete = true;
    for (const auto& source : sources) {
        Code code = compile(source.pattern, source.caseless, jit);
        result.complete = result.complete && code != nullptr;
        result.rules.push_back(Rule{std::move(code), source.replacement});
    }
    result.base64Run = compile(R"re([A-Za-z0-9+/_\-]{32,}={0,2})re", false, jit);
    result.complete = result.complete && result.base64Run != nullptr;
    return result;
}

// Two separate sets, each built once: JIT-compiling a pattern that another thread is
// matching with would be a data race.
const Expressions& expressions(bool jit) {
    if (jit) {
        static const Expressions compiled = build(true);
        return compiled;
    }
    static const Expressions interpreted = build(false);
    return interpreted;
}

// Replaces every non-overlapping match from the start; `onMatch` gets the match and the
// first group and appends what replaces the match. The text is left as it is when nothing
// matches. False when a match fails with an error (a limit reached).
template <typename OnMatch>
bool replaceAll(const pcre2_code* code, std::string& current, OnMatch&& onMatch) {
    const std::string_view text = current;
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create_from_pattern(code, nullptr));
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> context(pcre2_match_context_create(nullptr));
    if (!data || !context) {
        return false;
    }
    const std::uint64_t scaled = kBaseMatchLimit + std::uint64_t{kMatchLimitPerByte} * text.size();
    pcre2_set_match_limit(context.get(), static_cast<std::uint32_t>(std::min<std::uint64_t>(scaled, kMaxMatchLimit)));
    pcre2_set_depth_limit(context.get(), kDepthLimit);
    pcre2_set_heap_limit(context.get(), kHeapLimitKiB);

    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    std::string out;
    std::size_t copied = 0;
    std::size_t offset = 0;
    bool matched = false;
    while (offset <= text.size()) {
        const int rc = pcre2_match(code, subject, text.size(), offset, 0, data.get(), context.get());
        if (rc == PCRE2_ERROR_NOMATCH) {
            break;
        }
        if (rc < 0) {
            return false;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
        const std::size_t start = ovector[0];
        const std::size_t end = ovector[1];
        if (start > end || end > text.size()) {
            return false;
        }
        std::string_view group;
        if (rc >= 2 && ovector[2] != PCRE2_UNSET) {
            group = text.substr(ovector[2], ovector[3] - ovector[2]);
        }
        matched = true;
        out.append(text.substr(copied, start - copied));
        onMatch(out, text.substr(start, end - start), group);
        copied = end;
        if (end > offset) {
            offset = end;
        } else {
            // An empty match: step over one character so the search moves on.
            ++offset;
            while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
                ++offset;
            }
        }
    }
    if (!matched) {
        return true;
    }
    out.append(text.substr(copied));
    current = std::move(out);
    return true;
}

void appendTemplate(std::string& out, const std::string& replacement, std::string_view group) {
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        if (replacement[i] == '$' && i + 1 < replacement.size() && replacement[i + 1] == '1') {
            out.append(group);
            ++i;
        } else {
            out.push_back(replacement[i]);
        }
    }
}

}  // namespace

std::string SecretMasker::mask(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const Expressions& compiled = expressions(text.size() >= kJitFromBytes);
    if (!compiled.complete) {
        return std::string(maskText);
    }
    std::string current(text);
    for (const Rule& rule : compiled.rules) {
        const bool finished = replaceAll(rule.regex.get(), current,
                                         [&rule](std::string& out, std::string_view, std::string_view group) {
                                             if (rule.replacement) {
                                                 appendTemplate(out, *rule.replacement, group);
                                             } else {
                                                 out.append(maskText);
                                             }
                                         });
        if (!finished) {
            return std::string(maskText);
        }
    }
    // Long encoded runs: masked only when they mix upper case, lower case and digits. The
    // matches do not overlap, so replacing them front to back gives the same text as
    // replacing them back to front.
    const bool finished = replaceAll(compiled.base64Run.get(), current,
                                     [](std::string& out, std::string_view match, std::string_view) {
                                         if (hasMixedCharacters(match)) {
                                             out.append(maskText);
                                         } else {
                                             out.append(match);
                                         }
                                     });
    if (!finished) {
        return std::string(maskText);
    }
    return current;
}

bool SecretMasker::hasMixedCharacters(std::string_view run) {
    int upper = 0;
    int lower = 0;
    int digits = 0;
    for (const char c : run) {
        if (c >= 'A' && c <= 'Z') {
            ++upper;
        } else if (c >= 'a' && c <= 'z') {
            ++lower;
        } else if (c >= '0' && c <= '9') {
            ++digits;
        }
        if (upper >= 2 && lower >= 2 && digits >= 2) {
            return true;
        }
    }
    return false;
}

}  // namespace orbly
