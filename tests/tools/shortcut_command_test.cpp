// Reading a shortcut's command line: the small grammar the runner honours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/shortcut_command.h"

namespace ledgerix::startup {
namespace {

struct Case {
    std::string content;
    std::vector<std::string> argv;  // empty: malformed
};

TEST(ShortcutCommand, ReadsTheCommandAfterTheHashWithQuotingAndNoShell) {
    const Case cases[] = {
        // As the settings window writes it.
        {"0#\"/usr/bin/ledgerix\" /service\r\n", {"/usr/bin/ledgerix", "/service"}},
        // The count before "#" is not trusted, whatever it says.
        {"17#\"/opt/my apps/ledgerix\" /service\r\n", {"/opt/my apps/ledgerix", "/service"}},
        {"#/bin/prog", {"/bin/prog"}},
        {"junk before#/bin/prog", {"/bin/prog"}},
        {"0#/bin/prog\n", {"/bin/prog"}},
        {"0#/bin/prog  a\t b ", {"/bin/prog", "a", "b"}},
        // Quotes group, are dropped, and may sit inside a word; "" is an empty word.
        {"0#\"/x\"y \"a\"\"b\" \"\" \"two words\"", {"/xy", "ab", "", "two words"}},
        // No escapes and no shell: these characters are plain.
        {"0#/bin/prog C:\\dir\\x $HOME `id` ;rm a|b &",
         {"/bin/prog", "C:\\dir\\x", "$HOME", "`id`", ";rm", "a|b", "&"}},
        {"0#/bin/prog #not-a-comment", {"/bin/prog", "#not-a-comment"}},
        // Only the first line counts.
        {"0#/bin/first\r\n0#/bin/second\r\n", {"/bin/first"}},
        {"0#/bin/first\rmore", {"/bin/first"}},
        // Malformed.
        {"/usr/bin/ledgerix /service", {}},
        {"", {}},
        {"\r\n0#/bin/prog", {}},
        {"0#\"/usr/bin/ledgerix /service", {}},
        {"0#/bin/prog \"a", {}},
        {"0#", {}},
        {"0#   \t ", {}},
        {"0#\"\" /service", {}},
        {std::string("0#/bin/pr\0og", 12), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const ShortcutCommand command = ParseShortcut(c.content);
        EXPECT_EQ(command.argv, c.argv);
        EXPECT_EQ(command.ok(), !c.argv.empty());
    }
}

TEST(ShortcutCommand, ShowsWordsWithBlanksInQuotes) {
    EXPECT_EQ(ShowCommand({"/opt/my apps/ledgerix", "/service", ""}),
              "\"/opt/my apps/ledgerix\" /service \"\"");
}

}  // namespace
}  // namespace ledgerix::startup
