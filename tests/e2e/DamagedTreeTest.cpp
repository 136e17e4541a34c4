// Resource trees the game must refuse: the exit code and the one line on
// stderr that says why, for a person to act on.

#include "Level.h"

#include <algorithm>
#include <sstream>

namespace e2e {
namespace {

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct Damage {
    const char* name;
    std::function<void(FixtureTree&)> apply;
    int exitCode;
    std::string line; // expected among the game's stderr lines
};

TEST(DamagedTreeTest, MissingKeyEndsTheGameWithExitCode1AndOneLineNamingIt)
{
    const Damage cases[] = {
        {"no monster texture", [](FixtureTree& tree) { fs::remove(tree.textures() / "monster.png"); }, 1,
         "korvandi: missing texture \"monster\" (no file monster.* in res/textures)"},
        {"no font", [](FixtureTree& tree) { fs::remove(tree.fonts() / "quicksand.ttf"); }, 1,
         "korvandi: missing font \"quicksand\" (no file quicksand.* in res/fonts)"},
    };
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.name);
        TempDir dir;
        FixtureTree tree(dir.path());
        writeLevel(tree, Layout());
        damage.apply(tree);
        const RunResult run = runUntilExit(dir.path(), Ms(10000));
        ASSERT_TRUE(run.exit) << "still running after 10 s; stderr:\n" << run.stderrText;
        EXPECT_TRUE(run.exit->exited && run.exit->code == damage.exitCode) << run.exit->describe();
        const std::vector<std::string> lines = linesOf(run.stderrText);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), damage.line), 1) << "stderr:\n" << run.stderrText;
    }
}

} // namespace
} // namespace e2e
