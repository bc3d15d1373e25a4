// The Codex config target trusts this reader to say which files load: if it took a file
// no TOML reader loads, the target would pass edits that break a user's config.

#include "fuzz/toml_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbly::fuzz {
namespace {

TEST(TomlCheck, LoadsWhatTomlAllows) {
    const char* files[] = {
        "",
        "# only a comment\n\n",
        "model = \"o3\"\r\nn = 0xdead_BEEF\n",
        "a = 1\nb = +1_000\nc = 0o17\nd = 0b101\ne = 6.02e+23\nf = -inf\ng = nan\nh = 1e06\n",
        "s = \"\\u00e9\\U0001F600\\t\\\\\"\nl = 'C:\\path'\n",
        "m = \"\"\"\nline\\\n   joined \"\" quotes\"\"\"\"\"\nn = '''\n'' quotes'''\n",
        "d1 = 1979-05-27T07:32:00Z\nd2 = 1979-05-27 07:32:00.999-07:00\nd3 = 2024-02-29\nt = 23:59:60\n",
        "arr = [\n  1, # one\n  [\"a\", 'b'],\n  {x = 1},\n]\n",
        "inline = { a = 1, b.c = \"x\", \"q k\" = true }\n",
        "[a.b.c]\nz = 9\n[a.b]\ny = 1\n[[t]]\nk = 1\n[[t]]\nk = 2\n[t.sub]\nv = 1\n",
        "[fruit]\napple.color = \"red\"\napple.taste.sweet = true\n[fruit.apple.texture]\nsmooth = true\n",
        "[ spaced . 'key' ]\n\"\" = 1\n",
    };
    for (const char* file : files) {
        EXPECT_TRUE(checkToml(file).loads) << file;
    }
}

TEST(TomlCheck, RefusesWhatNoReaderLoads) {
    const char* files[] = {
        "a = 1\na = 2\n",                           // a key twice
        "[t]\n[t]\n",                               // a table twice
        "a.b = 1\n[a]\n",                           // a table made by dotted keys, then named
        "[a.b]\nx = 1\n[a]\nb.y = 2\n",             // dotted keys into a named table
        "a = {x = 1}\na.y = 2\n",                   // an inline table extended
        "a = [1]\n[[a]]\n",                         // a static array extended
        "[[a]]\n[a]\n",                             // an array of tables named as a table
        "notify = 1\n[notify.x]\n",                 // a key and a table of one name
        "s = \"unterminated\n",
        "s = \"bad \\q escape\"\n",
        "s = \"\\uD800\"\n",
        "s = \"\"\"never closed\n",
        "s = \"\"\"x\"\"\"\"\"\"\n",                // six quotes close nothing
        "a = 1\rb = 2\n",                           // a lone carriage return
        "a = 1 b = 2\n",
        "a = 01\n",
        "a = -0x1\n",
        "a = 0x_1\n",
        "a = 9223372036854775808\n",
        "a = 1.\n",
        "d = 2023-02-29\n",
        "t = 24:00:00\n",
        "arr = [1,,2]\n",
        "i = {a = 1,}\n",
        "i = {a = 1\n}\n",
        "# a \x01 in a comment\n",
        "k = \"\xff\"\n",
        "= 1\n",
    };
    for (const char* file : files) {
        EXPECT_FALSE(checkToml(file).loads) << file;
    }
}

TEST(TomlCheck, GivesTheTopLevelNotify) {
    const auto own = checkToml("notify = [\"/usr/libexec/orbly/orbly-hook\", 'codex']  # Added by Orbly\n[t]\nnotify = 1\n");
    ASSERT_TRUE(own.loads);
    EXPECT_TRUE(own.hasNotify);
    EXPECT_EQ(own.notify, (std::vector<std::string>{"/usr/libexec/orbly/orbly-hook", "codex"}));

    const auto dotted = checkToml("notify.program = \"x\"\n");
    ASSERT_TRUE(dotted.loads);
    EXPECT_TRUE(dotted.hasNotify);
    EXPECT_FALSE(dotted.notify);

    const auto nested = checkToml("[t]\nnotify = [\"x\"]\n");
    ASSERT_TRUE(nested.loads);
    EXPECT_FALSE(nested.hasNotify);
}

}  // namespace
}  // namespace orbly::fuzz
