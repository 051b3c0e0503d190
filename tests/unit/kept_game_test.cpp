// The kept best game beside the settings file: written whole, never by a
// worse game, never through another owner's link, and a damaged one's bytes
// kept aside, as the settings file's save does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "game/replay_file.h"

namespace {

namespace fs = std::filesystem;

// A small recording in which only the score varies, so two calls with one score can be compared
// byte for byte once encoded. The runs 1 and 2 add up to the 3 frames.
Recording gameOf(int32_t score)
{
    Recording recording;
    recording.finalScore = score;
    recording.frames = 3;
    recording.answers[2].runs = {1, 2};
    return recording;
}

// The whole file, read as binary so that no byte is translated; a file that cannot be opened reads
// as empty. It follows links, and on a FIFO it would wait for a writer, so that case looks at the
// file's type instead.
std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a folder named after it, emptied first so that leftovers of a broken run cannot
// sway the result. The kept game lives in `config`; `elsewhere` holds the files that links point
// to.
class KeptGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path()
            / ("tolvane-kept-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed())
               + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "config");
        fs::create_directories(folder / "elsewhere");
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

// A game of 50 points saved over what the place holds.
TEST_F(KeptGame, SavedAsTheSettingsAre)
{
    // A user other than root, to whom the root-only cases hand a link or a file.
    const uid_t nobody = 65534;
    const std::string better = EncodeReplay(gameOf(80));
    const std::string ours = EncodeReplay(gameOf(50));
    const struct {
        const char* what;
        // Puts in place what the save will find; `check` then looks at what the save left behind.
        std::function<void(const fs::path& file, const fs::path& elsewhere)> make;
        // What SaveKeptGame returns. True does not mean the file was replaced: a better game is
        // left standing and the call still succeeds.
        bool saved;
        const char* error;  // a part of the reason, when not saved
        std::function<void(const fs::path& file, const fs::path& elsewhere)> check;
        bool rootOnly = false;  // only root may give a link to another user
    } cases[] = {
        {"nothing",
         [](const fs::path&, const fs::path&) {},
         true,
         "",
         [&](const fs::path& file, const fs::path&) { EXPECT_EQ(contents(file), ours); }},
        {"a better game",
         [&](const fs::path& file, const fs::path&) { std::ofstream(file) << better; },
         true,
         "",
         [&](const fs::path& file, const fs::path&) { EXPECT_EQ(contents(file), better); }},
        {"a worse game",
         [&](const fs::path& file, const fs::path&) {
             std::ofstream(file) << EncodeReplay(gameOf(20));
         },
         true,
         "",
         [&](const fs::path& file, const fs::path&) {
             EXPECT_EQ(contents(file), ours);
             // A readable game that is merely beaten is replaced without a copy; only damaged
             // bytes are put aside.
             EXPECT_FALSE(fs::exists(file.string() + ".bak"));
         }},
        {"a damaged game",
         [&](const fs::path& file, const fs::path&) {
             // The first 30 bytes of a good encoding, too few to be read as a game. Its score of
             // 80 must therefore not count as better than 50.
             std::ofstream(file) << better.substr(0, 30);
         },
         true,
         "",
         [&](const fs::path& file, const fs::path&) {
             EXPECT_EQ(contents(file), ours);
             EXPECT_EQ(contents(file.string() + ".bak"), better.substr(0, 30));
         }},
        {"a FIFO",
         [](const fs::path& file, const fs::path&) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
         false,
         "it is a FIFO, not a regular file, so it was left as it was",
         [](const fs::path& file, const fs::path&) {
             // Asks for the type without opening the file, since opening a FIFO to read would
             // block.
             EXPECT_TRUE(fs::is_fifo(fs::symlink_status(file)));
         }},
        {"a link to the player's own file elsewhere",
         [&](const fs::path& file, const fs::path& elsewhere) {
             std::ofstream(elsewhere / "mine.replay") << EncodeReplay(gameOf(1));
             fs::create_symlink(elsewhere / "mine.replay", file);
         },
         true,
         "",
         [&](const fs::path& file, const fs::path& elsewhere) {
             // The link must survive and its target change, so a save that renamed a new file over
             // the link's own name would fail here.
             EXPECT_TRUE(fs::is_symlink(file));
             EXPECT_EQ(contents(elsewhere / "mine.replay"), ours);
         }},
        {"another user's link to root's file",
         [&](const fs::path& file, const fs::path& elsewhere) {
             std::ofstream(elsewhere / "roots.dat") << "precious\n";
             fs::create_symlink(elsewhere / "roots.dat", file);
             // lchown gives away the link itself; chown would follow it and change the owner of
             // root's file instead.
             ASSERT_EQ(lchown(file.c_str(), nobody, nobody), 0);
         },
         false,
         "which belongs to another user, so it was left as it was",
         [](const fs::path&, const fs::path& elsewhere) {
             EXPECT_EQ(contents(elsewhere / "roots.dat"), "precious\n");
         },
         true},
        {"a hard link to another user's file",
         [&](const fs::path& file, const fs::path& elsewhere) {
             // A score of 20 would lose to 50, so the owner alone is what stops this save.
             std::ofstream(elsewhere / "theirs.replay") << EncodeReplay(gameOf(20));
             // Both names of a hard link share one owner, so `file` belongs to the other user as
             // soon as it is made.
             ASSERT_EQ(chown((elsewhere / "theirs.replay").c_str(), nobody, nobody), 0);
             fs::create_hard_link(elsewhere / "theirs.replay", file);
         },
         false,
         "it is a hard link to a file of another user, so it was left as it was",
         [&](const fs::path&, const fs::path& elsewhere) {
             EXPECT_EQ(contents(elsewhere / "theirs.replay"), EncodeReplay(gameOf(20)));
         },
         true},
    };
    for (const auto& c : cases) {
        // Giving a file to another user needs root's rights, so for anyone else these cases are
        // passed over.
        if (c.rootOnly && geteuid() != 0) {
            continue;
        }
        // Both folders start afresh for each case, so no link, FIFO or .bak of the case before is
        // still there.
        fs::remove_all(folder / "config");
        fs::remove_all(folder / "elsewhere");
        fs::create_directories(folder / "config");
        fs::create_directories(folder / "elsewhere");
        const fs::path file = folder / "config" / "best.replay";
        c.make(file, folder / "elsewhere");
        std::string error;
        EXPECT_EQ(SaveKeptGame(gameOf(50), file.string(), error, 1000), c.saved)
            << c.what << ": " << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        c.check(file, folder / "elsewhere");
    }
}

// With no kept game, a new one must beat the settings' best score.
TEST_F(KeptGame, WithNoneKeptTheSettingsBestIsTheScoreToBeat)
{
    const fs::path file = folder / "config" / "best.replay";
    // No file exists yet, so the settings' score of 250 comes back.
    EXPECT_EQ(KeptScore(file.string(), 250), 250);
    // The unnamed stream closes at the end of the statement, so the bytes are on file before
    // KeptScore reads them.
    std::ofstream(file) << EncodeReplay(gameOf(300));
    EXPECT_EQ(KeptScore(file.string(), 250), 300);
    // Opening for writing empties the file first, so nothing of the 300 point game remains. What
    // cannot be read counts as no kept game, and the answer falls back to 250.
    std::ofstream(file) << "damaged";
    EXPECT_EQ(KeptScore(file.string(), 250), 250);
}

}  // namespace
