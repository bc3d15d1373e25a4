#include "kit/agents/secret_masker.h"

#include "kit/agents/secret_masker_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace orbly {
namespace {

const std::string M(SecretMasker::maskText);

struct MaskCase {
    const char* name;
    std::string input;
    std::string expected;
};

class SecretMaskerCases : public ::testing::TestWithParam<MaskCase> {};

TEST_P(SecretMaskerCases, MasksExactly) {
    EXPECT_EQ(SecretMasker::mask(GetParam().input), GetParam().expected);
}

const std::string kCommitHash = "3f786850e387550fdab836ed7e6dc881de23001b";  // 40, lower case and digits
const std::string kMixedRun = "QWxhZGRpbjpvcGVuIHNlc2FtZQ9x8Zk2Lp0R";       // 36, mixed

INSTANTIATE_TEST_SUITE_P(
    Rules, SecretMaskerCases,
    ::testing::Values(
        MaskCase{"url_password", "git clone https://alice:hunter2@git.example.com/repo.git",
                 "git clone https://alice:" + M + "@git.example.com/repo.git"},
        MaskCase{"url_without_password", "open https://alice@example.com/x and https://example.com/a:b",
                 "open https://alice@example.com/x and https://example.com/a:b"},
        MaskCase{"bearer_header", "curl -H 'Authorization: Bearer abc.def-123' https://api.example.com",
                 "curl -H 'Authorization: Bearer " + M + "' https://api.example.com"},
        MaskCase{"header_any_case", "PROXY-AUTHORIZATION:basic dXNlcjpwYXNz", "PROXY-AUTHORIZATION:basic " + M},
        MaskCase{"api_key_header", "-H \"X-Api-Key: k_live_123\"", "-H \"X-Api-Key: " + M + "\""},
        MaskCase{"assignment_double_quoted", "MY_API_TOKEN=\"s3cr3t value\" make deploy",
                 "MY_API_TOKEN=" + M + " make deploy"},
        MaskCase{"assignment_single_quoted", "export db_password = 'x y z'; run", "export db_password = " + M + "; run"},
        MaskCase{"assignment_stops_at_shell_operators", "AUTH=abc&&ls", "AUTH=" + M + "&&ls"},
        MaskCase{"author_contains_auth", "AUTHOR=jane", "AUTHOR=" + M},
        MaskCase{"bypass_contains_pass", "BYPASS_CACHE=1 npm test", "BYPASS_CACHE=" + M + " npm test"},
        MaskCase{"option_with_space", "mysql --password hunter2 -u root", "mysql --password " + M + " -u root"},
        MaskCase{"option_with_equals", "tool --token=abc123 run", "tool --token=" + M + " run"},
        MaskCase{"option_at_start_quoted", "-pass \"a b\" next", "-pass " + M + " next"},
        MaskCase{"option_inside_word_is_not_an_option", "x--password hunter2", "x--password hunter2"},
        MaskCase{"json_password", R"({"user": "bob", "password": "hunter2"})",
                 R"({"user": "bob", "password": ")" + M + R"("})"},
        MaskCase{"json_client_secret_any_case", R"({"Client_Secret":"abc"})", R"({"Client_Secret":")" + M + R"("})"},
        MaskCase{"github_token", "push with ghp_abcdefghijklmnopqrstuvwxyz0123", "push with " + M},
        MaskCase{"github_fine_grained", "github_pat_11ABCDEFG_abcdefghijklmnopqrst", M},
        MaskCase{"anthropic_key", "key sk-ant-api03-abcdefghijklmnop here", "key " + M + " here"},
        MaskCase{"slack_token", "xoxb-1234567890-abc", M},
        MaskCase{"aws_key_id", "id AKIAIOSFODNN7EXAMPLE.", "id " + M + "."},
        MaskCase{"google_key", "AIzaSyA-abcdefghijklmnopqrstuvwxyz12", M},
        MaskCase{"gitlab_token", "glpat-abcdefghij0123456789", M},
        MaskCase{"npm_token", "npm_abcdefghijklmnopqrstuvwxyz012345", M},
        MaskCase{"jwt", "jwt eyJhbGciOiJIUzI1.eyJzdWIiOiIxMjM0.SflKxwRJSMeKKF2QT4fw end",
                 "jwt " + M + " end"},
        // Web tokens and the other token shapes are one rule: the match that starts first wins.
        MaskCase{"token_inside_a_run_that_is_no_jwt", "eyJaaaaaaaa-sk-proj-ABCDEFGHIJKLMNOPQRST x",
                 "eyJaaaaaaaa-" + M + " x"},
        MaskCase{"key_before_a_jwt_in_one_run", "sk-aaaaaaaaaaaaaaaaaaa-eyJbbbbbbbb.cccccccc.dddddddd",
                 M + ".cccccccc.dddddddd"},
        MaskCase{"jwt_after_a_start_that_failed", "eyJaaaaaaaaaa.b eyJbbbbbbbb.cccccccc.dddddddd",
                 "eyJaaaaaaaaaa.b " + M},
        MaskCase{"jwt_segment_runs_over_dashes", "eyJaaa-eyJbbbbbbbb.cccccccc.dddddddd", M},
        MaskCase{"pem_block_with_end", "a\n-----BEGIN RSA PRIVATE KEY-----\nMIIEow\n-----END RSA PRIVATE KEY-----\nb",
                 "a\n" + M + "\nb"},
        MaskCase{"pem_without_end_runs_to_end", "key:\n-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXk\nmore",
                 "key:\n" + M},
        MaskCase{"pem_plain_pkcs8", "-----BEGIN PRIVATE KEY-----\nabc\n-----END PRIVATE KEY-----", M},
        MaskCase{"public_key_and_certificate_kept",
                 "-----BEGIN PUBLIC KEY-----\nabc\n-----END PUBLIC KEY-----\n-----BEGIN CERTIFICATE-----",
                 "-----BEGIN PUBLIC KEY-----\nabc\n-----END PUBLIC KEY-----\n-----BEGIN CERTIFICATE-----"},
        MaskCase{"mixed_base64_run", "blob " + kMixedRun + "== tail", "blob " + M + " tail"},
        MaskCase{"commit_hash_kept", "git checkout " + kCommitHash, "git checkout " + kCommitHash},
        MaskCase{"run_of_31_kept", "x " + kMixedRun.substr(0, 31) + " y", "x " + kMixedRun.substr(0, 31) + " y"},
        MaskCase{"plain_text_unchanged", "ls -la ~/Projects && echo \"done\" — ünïcödé ✓",
                 "ls -la ~/Projects && echo \"done\" — ünïcödé ✓"},
        // Around the "=" of an assignment and the "-" of an option, whatever lies before them.
        MaskCase{"assignment_with_wide_spaces", "db_password\u3000=\u3000s3cret next",
                 "db_password\u3000=\u3000" + M + " next"},
        MaskCase{"assignment_name_with_kelvin_sign", "TO\u212AEN=abc rest", "TO\u212AEN=" + M + " rest"},
        MaskCase{"assignment_name_inside_a_longer_word", "\u00e9PASSWORD=abc rest", "\u00e9PASSWORD=abc rest"},
        MaskCase{"assignment_among_others", "caf\u00e9 a=b c=d PASSWORD=abc x=y", "caf\u00e9 a=b c=d PASSWORD=" + M + " x=y"},
        MaskCase{"option_after_wide_space", "\u3000--password hunter2", "\u3000--password " + M},
        MaskCase{"option_after_dashes_that_are_not_options", "2024-05-01 -x --password\u00a0hunter2",
                 "2024-05-01 -x --password\u00a0" + M},
        MaskCase{"base64_runs_back_to_back", kMixedRun + "==" + kMixedRun + " tail", M + M + " tail"},
        MaskCase{"base64_run_after_a_short_one", "aaaaaaaaaaaaaaaaaaaa-" + kMixedRun, M},
        MaskCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Passwords that common tools take on their command line, as a long command's title shows
// them, and look-alikes of other tools and options that must stay.
INSTANTIATE_TEST_SUITE_P(
    ToolPasswords, SecretMaskerCases,
    ::testing::Values(
        MaskCase{"mysql_attached", "mysql -phunter2 -u root", "mysql -p" + M + " -u root"},
        MaskCase{"mysql_after_other_options", "mysql -h db.example.com -P 3306 -u root -phunter2 shop",
                 "mysql -h db.example.com -P 3306 -u root -p" + M + " shop"},
        MaskCase{"mysqldump_by_path_quoted", "/usr/bin/mysqldump -uroot -p'a b' shop > x.sql",
                 "/usr/bin/mysqldump -uroot -p" + M + " shop > x.sql"},
        MaskCase{"mariadb_attached", "sudo mariadb -phunter2", "sudo mariadb -p" + M},
        MaskCase{"mysql_prompt_kept", "mysql -p -u root shop", "mysql -p -u root shop"},
        MaskCase{"mysql_without_password_kept", "mysql -u root -P 3306 shop", "mysql -u root -P 3306 shop"},
        MaskCase{"mysql_password_of_a_later_command_only", "mysql -p shop; mysql -psecret",
                 "mysql -p shop; mysql -p" + M},
        MaskCase{"mysql_pwd_variable", "MYSQL_PWD=hunter2 mysql -u root", "MYSQL_PWD=" + M + " mysql -u root"},
        MaskCase{"pgpassword_variable", "PGPASSWORD=hunter2 psql -h db", "PGPASSWORD=" + M + " psql -h db"},
        MaskCase{"pass_option_with_equals", "tool --pass=hunter2 x", "tool --pass=" + M + " x"},
        MaskCase{"sshpass_separate", "sshpass -p hunter2 ssh host", "sshpass -p " + M + " ssh host"},
        MaskCase{"sshpass_attached_after_option", "sshpass -v -phunter2 ssh host", "sshpass -v -p" + M + " ssh host"},
        MaskCase{"sshpass_file_keeps_the_ssh_port", "sshpass -f pwfile ssh -p 2222 host",
                 "sshpass -f pwfile ssh -p 2222 host"},
        MaskCase{"redis_cli", "redis-cli -h cache -a hunter2 ping", "redis-cli -h cache -a " + M + " ping"},
        MaskCase{"ipmitool", "ipmitool -I lanplus -H bmc -U admin -P hunter2 power status",
                 "ipmitool -I lanplus -H bmc -U admin -P " + M + " power status"},
        MaskCase{"curl_user_and_password", "curl -u admin:hunter2 https://example.com",
                 "curl -u admin:" + M + " https://example.com"},
        MaskCase{"curl_user_quoted", "curl --user 'admin:hunter2' https://example.com",
                 "curl --user 'admin:" + M + "' https://example.com"},
        MaskCase{"curl_user_quoted_password_with_spaces", "curl -u 'bob:open sesame' https://h",
                 "curl -u 'bob:" + M + "' https://h"},
        MaskCase{"curl_user_double_quoted_password_with_spaces", "curl --user \"bob:it's open\" https://h",
                 "curl --user \"bob:" + M + "\" https://h"},
        MaskCase{"curl_user_quote_left_open", "curl -u 'bob:open sesame https://h",
                 "curl -u 'bob:" + M},
        MaskCase{"curl_user_without_password_kept", "curl -u admin https://example.com/a:b",
                 "curl -u admin https://example.com/a:b"},
        MaskCase{"ls_p_kept", "ls -p /srv && ls -phunter", "ls -p /srv && ls -phunter"},
        MaskCase{"grep_perl_kept", "grep -P 'a+b' mysql.log", "grep -P 'a+b' mysql.log"},
        MaskCase{"word_containing_a_tool_name_kept", "mysqlish -pfoo xcurl -u a:b",
                 "mysqlish -pfoo xcurl -u a:b"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SecretMasker, RulesApplyInOrderToEachOthersOutput) {
    // The URL rule masks the password first; the assignment rule then masks the rest of
    // the value, so no part of either secret survives.
    EXPECT_EQ(SecretMasker::mask("DB_PASSWORD=postgres://u:pw@h/db"), "DB_PASSWORD=" + M);
    // A masked header value no longer looks like a token to the later rules.
    EXPECT_EQ(SecretMasker::mask("authorization: token ghp_abcdefghijklmnopqrstuvwxyz0123"),
              "authorization: token " + M);
}

// The expressions a hook run loads were compiled at build time from the same sources: a
// build that kept an old set would mask by old rules.
TEST(SecretMasker, BuildTimeExpressionsAreTheSourcesCompiled) {
    namespace rules = secret_masker_rules;
    std::array<pcre2_code*, rules::kExpressions.size()> loaded{};
    ASSERT_TRUE(rules::loadPrecompiled(loaded));
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        pcre2_code* compiled = rules::compile(rules::kExpressions[i]);
        ASSERT_NE(compiled, nullptr) << i;
        for (const std::uint32_t what : {PCRE2_INFO_SIZE, PCRE2_INFO_ALLOPTIONS, PCRE2_INFO_CAPTURECOUNT,
                                         PCRE2_INFO_NEWLINE, PCRE2_INFO_MINLENGTH}) {
            std::size_t fromBuild = 0;
            std::size_t fromSource = 0;
            pcre2_pattern_info(loaded[i], what, &fromBuild);
            pcre2_pattern_info(compiled, what, &fromSource);
            EXPECT_EQ(fromBuild, fromSource) << "expression " << i << ", item " << what;
        }
        pcre2_code_free(compiled);
        pcre2_code_free(loaded[i]);
    }
}

TEST(SecretMasker, HasMixedCharactersNeedsTwoOfEachClass) {
    EXPECT_TRUE(SecretMasker::hasMixedCharacters("AbCd12"));
    EXPECT_FALSE(SecretMasker::hasMixedCharacters("Abcd12"));
    EXPECT_FALSE(SecretMasker::hasMixedCharacters("ABcd1"));
    EXPECT_FALSE(SecretMasker::hasMixedCharacters("ABCD12"));
    EXPECT_FALSE(SecretMasker::hasMixedCharacters(""));
    EXPECT_FALSE(SecretMasker::hasMixedCharacters("ÄÖüß12"));  // only ASCII letters count
}

TEST(SecretMasker, InvalidUtf8IsMaskedAroundNotRefused) {
    const std::string text = std::string("\xff\xfe ") + "--password hunter2 \xc3";
    EXPECT_EQ(SecretMasker::mask(text), std::string("\xff\xfe ") + "--password " + M + " \xc3");
}

TEST(SecretMasker, LongNameWithManySecretWordsFinishes) {
    // One name made of 200,000 secret words and no "=": nothing to mask, and the
    // assignment rule must not try every place of every word in it.
    std::string name;
    for (int i = 0; i < 200'000; ++i) {
        name += "PASS";
    }
    EXPECT_TRUE(SecretMasker::mask(name) == name);
    EXPECT_TRUE(SecretMasker::mask(name + " = hunter2") == name + " = " + M);
}

// Inputs that once made a rule rescan a long stretch of text from each of many start
// positions: each of these took hours on 2 MiB. The match budget counts the work of one
// start position only, so the rules themselves have to stay linear. (Compared as booleans:
// a failure must not print megabytes.)
TEST(SecretMasker, HostileInputsAreMaskedInLinearTime) {
    const std::size_t size = 2u << 20;
    const auto repeated = [size](const std::string& unit) {
        std::string text;
        while (text.size() < size) {
            text += unit;
        }
        return text;
    };
    // "-eyJ…" again and again in one run of token characters, without the dots a web
    // token needs.
    const std::string tokenRun = repeated("eyJaaaaaaaaa-");
    EXPECT_TRUE(SecretMasker::mask(tokenRun) == tokenRun);
    // A web token at the end of such a run is still found and masked whole.
    EXPECT_TRUE(SecretMasker::mask(tokenRun + "x eyJhbGciOiJIUzI1.eyJzdWIiOiIxMjM0.SflKxwRJSMeKKF2QT4fw") ==
                tokenRun + "x " + M);
    // Web tokens back to back and no other kind of token after them: each search for the
    // other kinds must not run to the end of the text again.
    std::string segment;
    for (int i = 0; i < 100; ++i) {
        segment += "eyJ";
    }
    segment += "apikey";
    std::string tokens = "apikey.";
    std::string maskedTokens = "apikey.";
    while (tokens.size() < size) {
        tokens += segment + "." + segment + "." + segment + ".";
        maskedTokens += M + ".";
    }
    EXPECT_TRUE(SecretMasker::mask(tokens) == maskedTokens);
    // Authorization headers whose long run of spaces ends in a quote.
    const std::string headers = repeated("authorization:" + std::string(4000, ' ') + "\"");
    EXPECT_TRUE(SecretMasker::mask(headers) == headers);
    EXPECT_EQ(SecretMasker::mask("Authorization:   \"x\""), "Authorization:   \"x\"");
    // Long names full of secret words, but no assignment.
    std::string name;
    while (name.size() < 16'000) {
        name += "PASS";
    }
    const std::string names = repeated(name + "-");
    EXPECT_TRUE(SecretMasker::mask(names) == names);
    // One endless command line of tool names and options, none with a password after it:
    // each start at a tool name must not walk the rest of the line again.
    for (const std::string unit : {"mysql -u root ", "sshpass -v ", "redis-cli -n 1 ", "curl -u me "}) {
        const std::string line = repeated(unit);
        EXPECT_TRUE(SecretMasker::mask(line) == line) << unit;
        EXPECT_TRUE(SecretMasker::mask(line + "mysql -phunter2") == line + "mysql -p" + M) << unit;
    }
}

TEST(SecretMasker, LargeOrdinaryTextIsMaskedNormally) {
    // 16 MiB of ordinary text stays within every budget.
    std::string text;
    const std::string line = "echo building target number 42 in /srv/app/src --verbose\n";
    while (text.size() < 16u * 1024 * 1024) {
        text += line;
    }
    text += "curl -u admin --password topsecret";
    const std::string masked = SecretMasker::mask(text);
    ASSERT_EQ(masked.size(), text.size() - std::string("topsecret").size() + M.size());
    EXPECT_TRUE(masked.ends_with("--password " + M));
}

}  // namespace
}  // namespace orbly
