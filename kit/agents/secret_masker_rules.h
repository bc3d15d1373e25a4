#pragma once

// The secret masker's expressions and how they are compiled, shared by the masker and by
// the build step that compiles them ahead of time (secret_masker_precompile.cpp): a hook
// run then loads them ready-made instead of compiling ten expressions before its first
// write. Internal to the masker.

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orbly::secret_masker_rules {

struct Expression {
    std::string_view pattern;
    bool caseless = false;
    // Searched with an offset limit (the masker's anchored rules).
    bool offsetLimit = false;
};

// The expressions are written for ICU's dialect. PCRE2 runs them the same way with UTF and
// Unicode properties on (\s, \b and caseless matching by Unicode rules) and with "any"
// line breaks, which is ICU's set of line terminators for "$". Rules 1–9 in order, then
// rule 7's web-token alternative, rule 9's other tools and the base64 run.
inline constexpr std::array<Expression, 15> kExpressions = {{
    // 1. The password of a URL with user information.
    {R"re((://[^/\s:@]+:)[^@\s/]+@)re"},
    // 2. Authorization and Proxy-Authorization headers, after an optional scheme. The
    //    spaces around the scheme are taken whole (\s*+): giving some back can never let
    //    the credential start on a space, and trying every split of a long run of spaces
    //    before a quote took time quadratic in its length.
    {R"re(((?:proxy-)?authorization\s*:\s*+(?:bearer|basic|token|digest)?\s*+)[^\s"']+)re", true},
    // 3. API-key headers.
    {R"re(((?:x-)?api-?key\s*:\s*)[^\s"']+)re", true},
    // 4. Assignments whose name holds a secret word (MYSQL_PWD is the mysql client's). The
    //    name is the whole run of name characters (only "=" or a space may follow it), so a
    //    look-ahead for the word and one possessive pass over the name match exactly what
    //    "name*WORD name*" does, without trying every place of the word in a long name.
    {R"re(\b((?=[A-Za-z0-9_]*?(?:TOKEN|SECRET|PASSWORD|PASSWD|PASS|MYSQL_PWD|API_?KEY|ACCESS_?KEY|PRIVATE_?KEY|AUTH|CREDENTIALS?|SESSION))[A-Za-z0-9_]++\s*=\s*)("[^"]*"|'[^']*'|[^\s;&|]+))re",
     true, true},
    // 5. Secret command-line options.
    {R"re(((?:^|\s)--?(?:password|passwd|pass|token|secret|api-?key|access-?key|auth|client-secret)(?:=|\s+))("[^"]*"|'[^']*'|\S+))re",
     true, true},
    // 6. JSON string values under secret keys.
    {R"re(("(?:password|passwd|token|secret|api_?key|access_?token|client_secret)"\s*:\s*)"[^"]*")re", true},
    // 7. Token shapes of known services: OpenAI/Anthropic keys, GitHub classic and
    //    fine-grained tokens, Slack, AWS access key ids, Google API keys, GitLab and npm
    //    tokens (JSON Web Tokens are the expression after rule 8).
    {R"re(\b(?:sk-(?:ant-|proj-)?[A-Za-z0-9_\-]{16,})re"
     R"re(|gh[pousr]_[A-Za-z0-9]{20,})re"
     R"re(|github_pat_[A-Za-z0-9_]{20,})re"
     R"re(|xox[abposr]-[A-Za-z0-9\-]{10,})re"
     R"re(|AKIA[0-9A-Z]{16})re"
     R"re(|AIza[0-9A-Za-z_\-]{30,})re"
     R"re(|glpat-[A-Za-z0-9_\-]{20,})re"
     R"re(|npm_[A-Za-z0-9]{30,}))re"},
    // 8. Private-key blocks in PEM armour, to their end line or the end of the text.
    {R"re(-----BEGIN [A-Z ]*PRIVATE KEY-----[\s\S]*?(?:-----END [A-Z ]*PRIVATE KEY-----|$))re"},
    // 9. Passwords that widely used tools take as a plain argument: the mysql and mariadb
    //    clients' attached -pPASSWORD (a lone -p prompts); sshpass -p, redis-cli -a,
    //    ipmitool -P and curl's -u USER:PASSWORD are the expressions after the web token's.
    //    Each tool is an expression of its own, so that its search can skip safely: the
    //    options before the password are taken whole (*+), and once they are, (*SKIP) moves
    //    a failed search past them, as a later start of the same tool inside them would stop
    //    at the same option and fail the same way.
    {R"re((\b(?:mysql|mariadb)(?:-?(?:dump|admin|import|check|show|slap|binlog)|pump)?)re"
     R"re((?:[ \t]++(?!-p)[^\s;&|]++)*+(*SKIP)[ \t]++-p)("[^"]*"|'[^']*'|[^\s;&|'"]+))re"},
    // Rule 7's JSON Web Token alternative, searched on its own (the masker takes whichever
    // of the two matches starts first). Every start inside one run of segment characters
    // shares that run's end, so once a start has failed past its first segment, (*SKIP)
    // moves on to the run's end: otherwise each "-eyJ" in a long run rescans the whole run.
    {R"re(\beyJ[A-Za-z0-9_\-]{8,}+(*SKIP)\.[A-Za-z0-9_\-]{8,}+\.[A-Za-z0-9_\-]{8,}+)re"},
    // Rule 9's other tools: the options of sshpass before its own -p (so an ssh -p after it
    //    is a port), redis-cli -a, ipmitool -P, curl -u and --user.
    {R"re((\bsshpass(?:[ \t]++-[^p\s]\S*+(?:[ \t]++[^-\s]\S*+)?)*+(*SKIP)[ \t]++-p[ \t]*+))re"
     R"re(("[^"]*"|'[^']*'|[^\s;&|'"]+))re"},
    {R"re((\bredis-cli(?:[ \t]++(?!-a[ \t])[^\s;&|]++)*+(*SKIP)[ \t]++-a[ \t]++))re"
     R"re(("[^"]*"|'[^']*'|[^\s;&|'"]+))re"},
    {R"re((\bipmitool(?:[ \t]++(?!-P[ \t])[^\s;&|]++)*+(*SKIP)[ \t]++-P[ \t]++))re"
     R"re(("[^"]*"|'[^']*'|[^\s;&|'"]+))re"},
    //    A quote opened before the user name closes after the password, which then runs to
    //    that quote (or the line's end), spaces included.
    {R"re((\bcurl(?:[ \t]++(?!-u|--user[ \t])[^\s;&|]++)*+(*SKIP)[ \t]++(?:-u[ \t]*+|--user[ \t]++))re"
     R"re((['"])?+[^\s:;&|'"]*+:)(?(2)(?:(?!\2)[^\r\n])++|(?:"[^"]*"|'[^']*'|[^\s;&|'"]+)))re"},
    // Base64 runs. A run is only tried from its first character: from inside it the rest of
    // a run too short to match is shorter still, and a match takes its run whole, so no
    // later search starts inside one. Without the look-behind every short word was tried
    // from each of its characters.
    {R"re((?<![A-Za-z0-9+/_\-])[A-Za-z0-9+/_\-]{32,}={0,2})re"},
}};

inline constexpr std::size_t kRuleCount = 9;
inline constexpr std::size_t kBase64Run = 14;

// The further expressions of a rule, as (rule, expression): its match is whichever of its
// expressions' matches starts first (on equal starts, the earlier one listed).
struct Alternative {
    std::size_t rule;
    std::size_t expression;
};
inline constexpr std::array<Alternative, 5> kAlternatives = {{{6, 9}, {8, 10}, {8, 11}, {8, 12}, {8, 13}}};

// Compiles one expression as the masker runs it; nothing when it does not compile.
inline pcre2_code* compile(const Expression& expression) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (!context) {
        return nullptr;
    }
    pcre2_set_newline(context, PCRE2_NEWLINE_ANY);
    std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (expression.caseless) {
        options |= PCRE2_CASELESS;
    }
    if (expression.offsetLimit) {
        options |= PCRE2_USE_OFFSET_LIMIT;
    }
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.pattern.data()),
                                     expression.pattern.size(), options, &error, &errorOffset, context);
    pcre2_compile_context_free(context);
    return code;
}

// All the expressions compiled at build time, in PCRE2's serialised form (generated).
extern const unsigned char kPrecompiled[];
extern const std::size_t kPrecompiledSize;

// Loads the build-time expressions into `codes`, in order. False, with nothing loaded, when
// the running PCRE2 cannot read them (another version than the one that wrote them); the
// caller then compiles.
inline bool loadPrecompiled(std::array<pcre2_code*, kExpressions.size()>& codes) {
    codes.fill(nullptr);
    if (pcre2_serialize_get_number_of_codes(kPrecompiled) != static_cast<std::int32_t>(codes.size())) {
        return false;
    }
    const std::int32_t loaded = pcre2_serialize_decode(codes.data(), static_cast<std::int32_t>(codes.size()),
                                                       kPrecompiled, nullptr);
    if (loaded != static_cast<std::int32_t>(codes.size())) {
        for (pcre2_code*& code : codes) {
            pcre2_code_free(code);
            code = nullptr;
        }
        return false;
    }
    return true;
}

}  // namespace orbly::secret_masker_rules
