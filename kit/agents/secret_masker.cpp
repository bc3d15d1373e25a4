#include "kit/agents/secret_masker.h"

#include "kit/agents/secret_masker_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace orbly {

namespace {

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
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

// Some rules' matches all hold a byte that ordinary text has few of (the "=" of an
// assignment, the "-" of an option), reached from the match's start over a few kinds of
// bytes only. Their search jumps from one such byte to the next and asks the expression only
// for a match that starts between the byte and the first byte before it that no match could
// cross, so long stretches without the byte are never run through the expression. It finds
// the same matches: none can start before that window (it would have to cross a byte it
// cannot hold) or after the byte without a later one.
struct Anchor {
    char byte = 0;
    // The bytes that can lie between a match's start and its anchor byte. A match starts
    // before its anchor byte, or at the very start of the text.
    bool (*between)(unsigned char) = nullptr;
};

bool isAsciiControlOrSpace(unsigned char byte) {
    return byte <= 0x20;
}

// A name of ASCII letters, digits and "_" (caselessly also two non-ASCII letters), then white
// space, which is ASCII or non-ASCII.
bool mayPrecedeAssignment(unsigned char byte) {
    return byte >= 0x80 || isAsciiControlOrSpace(byte) || (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z') || byte == '_';
}

// One white-space character, ASCII or not.
bool mayPrecedeOption(unsigned char byte) {
    return byte >= 0x80 || isAsciiControlOrSpace(byte);
}

struct Rule {
    Code regex;
    // "$1" stands for the first group; without a template the whole match becomes the mask.
    std::optional<std::string> replacement;
    // Further alternatives of the same rule, each kept as its own expression; the rule's
    // match is whichever starts first, as one expression with all of them would find it.
    std::vector<Code> also;
    std::optional<Anchor> anchor;
};

struct Expressions {
    std::vector<Rule> rules;
    Code base64Run;
    bool complete = false;
    // Room for the groups of the expression with the most, so that one match data serves
    // every expression.
    std::uint32_t ovectorPairs = 1;
};

Expressions build(bool jit) {
    namespace rules = secret_masker_rules;
    // The expressions as compiled at build time; compiled here only when this PCRE2 cannot
    // load those.
    std::array<pcre2_code*, rules::kExpressions.size()> loaded{};
    const bool precompiled = rules::loadPrecompiled(loaded);
    std::array<Code, rules::kExpressions.size()> codes;
    bool complete = true;
    std::uint32_t ovectorPairs = 1;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        codes[i].reset(precompiled ? loaded[i] : rules::compile(rules::kExpressions[i]));
        complete = complete && codes[i] != nullptr;
        std::uint32_t groups = 0;
        if (codes[i] && pcre2_pattern_info(codes[i].get(), PCRE2_INFO_CAPTURECOUNT, &groups) == 0) {
            ovectorPairs = std::max(ovectorPairs, groups + 1);
        }
        if (codes[i] && jit) {
            // Where no JIT is available the interpreter runs the expression under the same limits.
            pcre2_jit_compile(codes[i].get(), PCRE2_JIT_COMPLETE);
        }
    }

    const std::string mask(SecretMasker::maskText);
    const std::string maskAfterGroup = "$1" + mask;
    struct Behaviour {
        std::optional<std::string> replacement;
        std::optional<Anchor> anchor = {};
    };
    const Behaviour behaviours[rules::kRuleCount] = {
        {"$1" + mask + "@"},
        {maskAfterGroup},
        {maskAfterGroup},
        {maskAfterGroup, Anchor{'=', mayPrecedeAssignment}},
        {maskAfterGroup, Anchor{'-', mayPrecedeOption}},
        {"$1\"" + mask + "\""},
        {std::nullopt},
        {std::nullopt},
        {maskAfterGroup},
    };
    Expressions result;
    result.complete = complete;
    result.ovectorPairs = ovectorPairs;
    for (std::size_t i = 0; i < rules::kRuleCount; ++i) {
        result.rules.push_back(Rule{std::move(codes[i]), behaviours[i].replacement, {}, behaviours[i].anchor});
    }
    for (const rules::Alternative& alternative : rules::kAlternatives) {
        result.rules[alternative.rule].also.push_back(std::move(codes[alternative.expression]));
    }
    result.base64Run = std::move(codes[rules::kBase64Run]);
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

struct Match {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view group;
};

// Finds matches of one expression in one text under the budget. The match data is shared by
// all the expressions of one masking: a match's results are copied out before the next
// match, and PCRE2 keeps its backtracking frames (20 KiB at least) in the match data, which
// each expression would otherwise allocate and touch afresh.
class Finder {
public:
    Finder(const pcre2_code* code, std::string_view text, pcre2_match_data* data,
           std::optional<Anchor> anchor = std::nullopt)
        : code_(code), text_(text), anchor_(anchor), data_(data) {
        context_.reset(pcre2_match_context_create(nullptr));
        if (context_) {
            const std::uint64_t scaled = kBaseMatchLimit + std::uint64_t{kMatchLimitPerByte} * text.size();
            pcre2_set_match_limit(context_.get(),
                                  static_cast<std::uint32_t>(std::min<std::uint64_t>(scaled, kMaxMatchLimit)));
            pcre2_set_depth_limit(context_.get(), kDepthLimit);
            pcre2_set_heap_limit(context_.get(), kHeapLimitKiB);
        }
    }

    // The first match that starts at or after `offset`: 1 with `found` set, 0 for none, -1
    // when the expression fails (a limit reached).
    int next(std::size_t offset, Match& found) {
        if (!data_ || !context_) {
            return -1;
        }
        if (!anchor_) {
            return matchFrom(offset, found);
        }
        while (offset < text_.size()) {
            const void* hit = std::memchr(text_.data() + offset, anchor_->byte, text_.size() - offset);
            if (!hit) {
                return 0;
            }
            const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
            // Back over what may lie between a match's start and this byte; the window starts
            // after an ASCII byte or at `offset`, so on a character boundary.
            std::size_t start = at;
            while (start > offset && anchor_->between(static_cast<unsigned char>(text_[start - 1]))) {
                --start;
            }
            if (start < at || at == 0) {
                pcre2_set_offset_limit(context_.get(), at);
                const int rc = matchFrom(start, found);
                if (rc != 0) {
                    return rc;
                }
            }
            offset = at + 1;
        }
        return 0;
    }

private:
    int matchFrom(std::size_t offset, Match& found) {
        const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text_.data()), text_.size(), offset, 0,
                                   data_, context_.get());
        if (rc == PCRE2_ERROR_NOMATCH) {
            return 0;
        }
        if (rc < 0) {
            return -1;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
        if (ovector[0] > ovector[1] || ovector[1] > text_.size()) {
            return -1;
        }
        found.start = ovector[0];
        found.end = ovector[1];
        found.group = {};
        if (rc >= 2 && ovector[2] != PCRE2_UNSET) {
            found.group = text_.substr(ovector[2], ovector[3] - ovector[2]);
        }
        return 1;
    }

    const pcre2_code* code_;
    std::string_view text_;
    std::optional<Anchor> anchor_;
    pcre2_match_data* data_;
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> context_;
};

// The next match of one expression, remembered: a match starts where it starts whatever
// offset the search began at, so the one found stays the next one until the search passes
// its start, and "none" stays none.
class NextMatch {
public:
    NextMatch(const pcre2_code* code, std::string_view text, pcre2_match_data* data,
              std::optional<Anchor> anchor = std::nullopt)
        : finder_(code, text, data, anchor) {}

    int next(std::size_t offset, Match& found) {
        if (!searched_ || (result_ == 1 && match_.start < offset)) {
            result_ = finder_.next(offset, match_);
            searched_ = true;
        }
        if (result_ == 1) {
            found = match_;
        }
        return result_;
    }

private:
    Finder finder_;
    bool searched_ = false;
    int result_ = 0;
    Match match_;
};

// Finds the matches of a rule: of its expression, or of the earliest-starting of its
// expressions, as one expression with all the alternatives would find them. Each expression
// is searched once per stretch of text, not again from every match of another.
class RuleFinder {
public:
    RuleFinder(const pcre2_code* code, const std::vector<Code>& also, std::optional<Anchor> anchor,
               std::string_view text, pcre2_match_data* data)
        : first_(code, text, data, anchor) {
        others_.reserve(also.size());
        for (const Code& other : also) {
            others_.emplace_back(other.get(), text, data);
        }
    }

    int next(std::size_t offset, Match& found) {
        int rc = first_.next(offset, found);
        if (rc < 0) {
            return rc;
        }
        for (NextMatch& finder : others_) {
            Match other;
            const int otherRc = finder.next(offset, other);
            if (otherRc < 0) {
                return -1;
            }
            if (otherRc == 1 && (rc == 0 || other.start < found.start)) {
                found = other;
                rc = 1;
            }
        }
        return rc;
    }

private:
    NextMatch first_;
    std::vector<NextMatch> others_;
};

// Reserves room for a pass's output. The pages of a large new buffer are made writable with
// one call instead of one fault each as the pass first writes them, which cost more than the
// pass itself on a 16 MiB text; where the kernel cannot do that, they fault in as usual.
void reserveWritable(std::string& buffer, std::size_t size) {
    constexpr std::size_t kPrefaultFrom = 1 << 20;
    const std::size_t before = buffer.capacity();
    buffer.reserve(size);
#if defined(MADV_POPULATE_WRITE)
    if (buffer.capacity() >= kPrefaultFrom && buffer.capacity() != before) {
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const auto begin = (reinterpret_cast<std::uintptr_t>(buffer.data()) + page - 1) & ~(page - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(buffer.data()) + buffer.capacity()) & ~(page - 1);
        if (end > begin) {
            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
        }
    }
#endif
}

// The text between the passes of the rules: the input until a rule changes it, then one of
// two buffers that keep their memory from rule to rule, so a large text is neither copied
// before a rule changes it nor written into fresh pages by every rule that does.
class Passes {
public:
    explicit Passes(std::string_view input) : current_(input) {}

    std::string_view current() const { return current_; }
    // An empty buffer for the next pass's output, not the one `current()` is in.
    std::string& spare() {
        std::string& buffer = buffers_[inUse_ == 0 ? 1 : 0];
        buffer.clear();
        return buffer;
    }
    // The spare buffer now holds the text.
    void took(std::string& buffer) {
        inUse_ = &buffer == &buffers_[0] ? 0 : 1;
        current_ = buffer;
    }
    std::string result() && { return inUse_ < 0 ? std::string(current_) : std::move(buffers_[inUse_]); }

private:
    std::string_view current_;
    std::string buffers_[2];
    int inUse_ = -1;
};

// Replaces every non-overlapping match from the start; `onMatch` gets the match and the
// first group and appends what replaces the match. The text is left as it is when nothing
// matches. False when a match fails with an error (a limit reached).
template <typename OnMatch>
bool replaceAll(const pcre2_code* code, const std::vector<Code>& also, std::optional<Anchor> anchor, Passes& passes,
                pcre2_match_data* data, OnMatch&& onMatch) {
    const std::string_view text = passes.current();
    RuleFinder finder(code, also, anchor, text, data);
    std::string* out = nullptr;
    std::size_t copied = 0;
    std::size_t offset = 0;
    while (offset <= text.size()) {
        Match found;
        const int rc = finder.next(offset, found);
        if (rc == 0) {
            break;
        }
        if (rc < 0) {
            return false;
        }
        if (!out) {
            out = &passes.spare();
            reserveWritable(*out, text.size() + text.size() / 8 + 64);
        }
        out->append(text.substr(copied, found.start - copied));
        onMatch(*out, text.substr(found.start, found.end - found.start), found.group);
        copied = found.end;
        if (found.end > offset) {
            offset = found.end;
        } else {
            // An empty match: step over one character so the search moves on.
            ++offset;
            while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
                ++offset;
            }
        }
    }
    if (out) {
        out->append(text.substr(copied));
        passes.took(*out);
    }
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
    const MatchData data(pcre2_match_data_create(compiled.ovectorPairs, nullptr));
    if (!data) {
        return std::string(maskText);
    }
    Passes passes(text);
    for (const Rule& rule : compiled.rules) {
        const bool finished = replaceAll(rule.regex.get(), rule.also, rule.anchor, passes, data.get(),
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
    const bool finished = replaceAll(compiled.base64Run.get(), {}, std::nullopt, passes, data.get(),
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
    return std::move(passes).result();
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
