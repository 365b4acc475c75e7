// Where one program of Ledgerix looks for another, and the place a message names when the
// other is not there: installed side by side, or in a build tree.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/sibling_program.h"
#include "platform/file_system.h"

namespace ledgerix {
namespace {

// A file system that holds the regular files named and nothing else.
class Files : public FileSystem {
  public:
    explicit Files(std::set<std::string> files) : files_(std::move(files)) {}
    bool IsRegularFile(const std::string& path) const override { return files_.count(path) > 0; }
    std::optional<FileStamp> Stamp(const std::string&) const override { return std::nullopt; }
    std::string ExecutablePath() const override { return {}; }

  private:
    std::set<std::string> files_;
};

TEST(SiblingProgramPath, TheProgramFoundElseThePlaceItBelongs) {
    const struct {
        const char* self;
        const char* name;
        std::set<std::string> files;
        const char* expected;
    } cases[] = {
        // Installed: beside, found or not.
        {"/usr/bin/ledgerix-startup", "ledgerix", {"/usr/bin/ledgerix"}, "/usr/bin/ledgerix"},
        {"/usr/bin/ledgerix-startup", "ledgerix", {}, "/usr/bin/ledgerix"},
        // A tool in a build tree: the build's src/ledgerix, found or not; one beside it first.
        {"/b/tools/ledgerix-startup/ledgerix-startup",
         "ledgerix",
         {"/b/src/ledgerix"},
         "/b/src/ledgerix"},
        {"/b/tools/ledgerix-startup/ledgerix-startup", "ledgerix", {}, "/b/src/ledgerix"},
        {"/b/tools/ledgerix-ussd/ledgerix-ussd",
         "ledgerix",
         {"/b/tools/ledgerix-ussd/ledgerix", "/b/src/ledgerix"},
         "/b/tools/ledgerix-ussd/ledgerix"},
        // A tool from a tool, and a tool from the program.
        {"/b/tools/ledgerix-ussd/ledgerix-ussd",
         "ledgerix-startup",
         {},
         "/b/tools/ledgerix-startup/ledgerix-startup"},
        {"/b/src/ledgerix", "ledgerix-ussd", {}, "/b/tools/ledgerix-ussd/ledgerix-ussd"},
        {"/b/src/ledgerix",
         "ledgerix-ussd",
         {"/b/tools/ledgerix-ussd/ledgerix-ussd"},
         "/b/tools/ledgerix-ussd/ledgerix-ussd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SiblingProgramPath(c.self, c.name, Files(c.files)), c.expected)
            << c.self << " looking for " << c.name;
    }
}

}  // namespace
}  // namespace ledgerix
