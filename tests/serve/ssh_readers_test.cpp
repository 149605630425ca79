// Many readers at once through the shipped OpenSSH recipe: a private sshd,
// ten ssh clients on ptys of their own, each reading the main menu, opening
// an article and leaving with X, every session ending with status 0 and
// leaving nothing in the sessions' temporary directory; a reader whose
// connection drops, whose session must end; and the recipe inside the
// system's own sshd_config, as the README installs it. Needs root; skips
// without it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/issue_manifest.h"
#include "tests/serve/ssh_readers.h"
#include "tests/support/issue_fixture.h"
#include "tests/support/pipe_codes.h"
#include "tests/support/program_screens.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string Vesk = VESK_BINARY;
const std::string Recipe = VESK_SSH_RECIPE;
const std::string ResourceDir = VESK_RESOURCE_DIR;
constexpr int Readers = 10;
// Ten sessions draw their art at once, with transitions in real time.
constexpr int RunWaitMs = 90000;

// The first article of the articles menu: its entry and its text's first line.
const TContentEntry& FirstArticle() { return SourceMenu("01", "articles").Entries[0]; }

std::string FirstTextLine(const TContentEntry& e) {
    std::ifstream in(ResourceDir + "/" + e.File.Name + ".txt", std::ios::binary);
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return test_support::Plain(line).substr(0, 78);
}

// The articles menu with its first entry at the top of the list, in
// whatever letter case the highlight's animation gives it.
bool ArticlesMenuShown(const TPtySession& s) {
    const std::string_view entry = FirstArticle().Text.View();
    const std::string row = s.RowBytes(14).substr(17, entry.size());
    return std::equal(row.begin(), row.end(), entry.begin(), entry.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

bool ArticleShown(const TPtySession& s, const std::string& firstLine) {
    return !firstLine.empty() && s.RowBytes(7).substr(0, firstLine.size()) == firstLine;
}

// One reader's way through the magazine; each step waits for a screen and
// then sends the key that leads to the next.
enum class TStep { MainMenu, OnArticles, ArticlesMenu, Article, BackInMenu, Leaving, Done };

struct TReader {
    std::unique_ptr<TPtySession> S;
    TStep Step = TStep::MainMenu;
};

// Advances r when its screen allows; false if a key could not be sent.
bool Advance(TReader& r, const std::string& firstLine) {
    TPtySession& s = *r.S;
    switch (r.Step) {
    case TStep::MainMenu:
        if (!test_support::MainMenuOnScreen(s) || test_support::MainHighlight(s) != 0) return true;
        r.Step = TStep::OnArticles;
        return s.Send(Keys::Down);
    case TStep::OnArticles:
        if (test_support::MainHighlight(s) != 1) return true;
        r.Step = TStep::ArticlesMenu;
        return s.Send(Keys::Enter);
    case TStep::ArticlesMenu:
        if (!ArticlesMenuShown(s)) return true;
        r.Step = TStep::Article;
        return s.Send(Keys::Enter);
    case TStep::Article:
        if (!ArticleShown(s, firstLine)) return true;
        r.Step = TStep::BackInMenu;
        return s.Send(Keys::Tab);
    case TStep::BackInMenu:
        if (ArticleShown(s, firstLine) || !ArticlesMenuShown(s)) return true;
        r.Step = TStep::Leaving;
        return s.Send("X");
    case TStep::Leaving:
        if (s.WaitExit(0)) r.Step = TStep::Done;
        return true;
    case TStep::Done: return true;
    }
    return true;
}

const char* StepName(TStep step) {
    switch (step) {
    case TStep::MainMenu: return "main menu";
    case TStep::OnArticles: return "highlight on the articles";
    case TStep::ArticlesMenu: return "articles menu";
    case TStep::Article: return "article";
    case TStep::BackInMenu: return "articles menu again";
    case TStep::Leaving: return "end of the session";
    case TStep::Done: return "done";
    }
    return "?";
}

class SshReaders : public ::testing::Test {
protected:
    TSshServer Server;

    // The readers of one test all come from this machine's address: the
    // limit for one client is raised to their number.
    void SetUp() override {
        if (!Server.Start(Vesk, Recipe, 100, Readers)) {
            if (Server.Skip) GTEST_SKIP() << "SSH readers' test skipped: " << Server.Error;
            FAIL() << Server.Error;
        }
    }

    // After the sessions: nothing of the account runs, nothing is left.
    void ExpectServerClean() {
        EXPECT_TRUE(Server.WaitAccountIdle(10000)) << Server.AccountProcesses().size() << " processes still run";
        const std::vector<std::string> left = Server.TmpLeftovers();
        EXPECT_TRUE(left.empty()) << left.size() << " entries left in the sessions' TMPDIR, first " << left.front();
    }
};

TEST_F(SshReaders, TenAtOnceEachOpenAnArticleAndLeaveWithX) {
    const std::string firstLine = FirstTextLine(FirstArticle());
    ASSERT_FALSE(firstLine.empty());
    std::vector<TReader> readers(Readers);
    std::vector<TPtySession*> sessions;
    for (TReader& r : readers) {
        r.S = StartReader(Server);
        ASSERT_TRUE(r.S) << "ssh could not be started";
        sessions.push_back(r.S.get());
    }

    const auto deadline = Clock::now() + std::chrono::milliseconds(RunWaitMs);
    auto done = [&] {
        return std::all_of(readers.begin(), readers.end(), [](const TReader& r) { return r.Step == TStep::Done; });
    };
    while (!done() && Clock::now() < deadline) {
        PumpAll(sessions, 50);
        for (TReader& r : readers) ASSERT_TRUE(Advance(r, firstLine)) << "a key could not be sent";
    }

    for (std::size_t i = 0; i < readers.size(); ++i) {
        TPtySession& s = *readers[i].S;
        SCOPED_TRACE("reader " + std::to_string(i + 1));
        ASSERT_EQ(readers[i].Step, TStep::Done) << "stuck before: " << StepName(readers[i].Step) << "\n"
                                                << s.ScreenText() << "\nsshd:\n"
                                                << Server.Log;
        EXPECT_TRUE(s.ExitedWith(0)) << s.DescribeStatus();
        // The recipe keeps the music off: no player is even tried.
        EXPECT_EQ(s.Log.find("Init failed"), std::string::npos);
        EXPECT_EQ(s.Log.find("Error loading DLL"), std::string::npos);
        test_support::ExpectScreenIs(s, test_support::CreditLines);
        test_support::ExpectSettingsBack(s);
    }
    ExpectServerClean();
}

// One client address holds at most the recipe's four sessions, however
// long after their handshakes: a fifth is told so and ends with status 1,
// while the four read on and leave as usual.
TEST(SshRecipeLimit, OneClientHoldsAtMostFourSessions) {
    TSshServer server;
    if (!server.Start(Vesk, Recipe)) {
        if (server.Skip) GTEST_SKIP() << "SSH readers' test skipped: " << server.Error;
        FAIL() << server.Error;
    }
    std::vector<std::unique_ptr<TPtySession>> four;
    for (int i = 0; i < 4; ++i) {
        four.push_back(StartReader(server));
        ASSERT_TRUE(four.back());
        ASSERT_TRUE(four.back()->WaitUntil(test_support::MainMenuOnScreen, RunWaitMs)) << four.back()->ScreenText();
    }
    const std::unique_ptr<TPtySession> fifth = StartReader(server);
    ASSERT_TRUE(fifth);
    ASSERT_TRUE(fifth->WaitExit(RunWaitMs)) << fifth->ScreenText();
    EXPECT_TRUE(fifth->ExitedWith(1)) << fifth->DescribeStatus();
    EXPECT_NE(fifth->Log.find("Your address has 4 sessions open already"), std::string::npos) << fifth->Log;
    for (const std::unique_ptr<TPtySession>& s : four) {
        ASSERT_TRUE(s->Send("x"));
        ASSERT_TRUE(s->WaitExit(RunWaitMs));
        EXPECT_TRUE(s->ExitedWith(0)) << s->DescribeStatus();
    }
    EXPECT_TRUE(server.WaitAccountIdle(10000)) << server.AccountProcesses().size() << " processes still run";
    EXPECT_EQ(server.TmpLeftovers(), std::vector<std::string>{});
}

// The reader's side goes away without a word (ssh killed): sshd hangs up
// the session, and the program ends on the hangup instead of staying on as
// an orphan that holds a share of the server.
TEST_F(SshReaders, ADroppedConnectionEndsTheSession) {
    std::unique_ptr<TPtySession> s = StartReader(Server);
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->WaitUntil(test_support::MainMenuOnScreen, RunWaitMs)) << s->ScreenText();
    ASSERT_FALSE(Server.AccountProcesses().empty()) << "no session runs as the account";
    ASSERT_TRUE(s->Signal(SIGKILL));
    ASSERT_TRUE(s->WaitExit());
    EXPECT_TRUE(Server.WaitAccountIdle(10000)) << Server.AccountProcesses().size() << " processes still run";
    // Whether the hangup or the end of input comes first, the clean-up runs
    // whole.
    EXPECT_EQ(Server.TmpLeftovers(), std::vector<std::string>{});
}

// The limits a session runs under, as the kernel reports them for the
// reader's vesk process: "Max cpu time" and so on, soft and hard.
std::string LimitsOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool HasLimit(const std::string& limits, const std::string& name, const std::string& soft, const std::string& hard) {
    std::istringstream in(limits);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name, 0) != 0) continue;
        std::istringstream fields(line.substr(name.size()));
        std::string s, h;
        fields >> s >> h;
        return s == soft && h == hard;
    }
    return false;
}

// A reader of the served magazine saves nothing on the server: Ctrl+S in
// an article says so. The session runs under the recipe's limits.
TEST_F(SshReaders, ReadersSaveNothingAndRunUnderTheLimits) {
    std::unique_ptr<TPtySession> s = StartReader(Server);
    ASSERT_TRUE(s);
    TReader r{std::move(s)};
    const std::string firstLine = FirstTextLine(FirstArticle());
    const auto deadline = Clock::now() + std::chrono::milliseconds(RunWaitMs);
    while (r.Step != TStep::BackInMenu && Clock::now() < deadline) {
        r.S->Pump(50);
        ASSERT_TRUE(Advance(r, firstLine));
    }
    ASSERT_EQ(r.Step, TStep::BackInMenu) << r.S->ScreenText();
    // The way through has left the article again: open it once more.
    ASSERT_TRUE(r.S->WaitUntil([](const TPtySession& t) { return ArticlesMenuShown(t); }, RunWaitMs));
    ASSERT_TRUE(r.S->Send(Keys::Enter));
    ASSERT_TRUE(r.S->WaitUntil([&](const TPtySession& t) { return ArticleShown(t, firstLine); }, RunWaitMs));
    ASSERT_TRUE(r.S->Send("\x13"));
    ASSERT_TRUE(r.S->WaitUntil(
        [](const TPtySession& t) { return t.ScreenText().find("Saving is off here.") != std::string::npos; },
        RunWaitMs))
        << r.S->ScreenText();

    pid_t vesk = -1;
    for (const pid_t pid : Server.AccountProcesses()) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name == "vesk") vesk = pid;
    }
    ASSERT_GT(vesk, 0) << "no vesk process runs as the account";
    const std::string limits = LimitsOf(vesk);
    EXPECT_TRUE(HasLimit(limits, "Max cpu time", "1800", "1860")) << limits;
    EXPECT_TRUE(HasLimit(limits, "Max file size", "1048576", "1048576")) << limits;
    EXPECT_TRUE(HasLimit(limits, "Max core file size", "0", "0")) << limits;
#ifndef VESK_SANITIZED
    EXPECT_TRUE(HasLimit(limits, "Max processes", "1", "1")) << limits;
    EXPECT_TRUE(HasLimit(limits, "Max address space", "268435456", "268435456")) << limits;
#endif

    ASSERT_TRUE(r.S->Send(Keys::Tab));
    ASSERT_TRUE(r.S->WaitUntil([](const TPtySession& t) { return ArticlesMenuShown(t); }, RunWaitMs));
    ASSERT_TRUE(r.S->Send("X"));
    ASSERT_TRUE(r.S->WaitExit(RunWaitMs));
    EXPECT_TRUE(r.S->ExitedWith(0)) << r.S->DescribeStatus();
    ExpectServerClean();
}

// What the recipe gives the account vesk, as `sshd -T` reports it.
const std::pair<const char*, const char*> ReaderSettings[] = {
    {"forcecommand",
     "exec prlimit --cpu=1800:1860 --as=268435456 --fsize=1048576 --nproc=1 --core=0 vesk --silent --no-save "
     "--ssh-per-address 4 --idle 900"},
    {"permittty", "yes"},
    {"disableforwarding", "yes"},
    {"allowtcpforwarding", "no"},
    {"allowagentforwarding", "no"},
    {"allowstreamlocalforwarding", "no"},
    {"x11forwarding", "no"},
    {"permittunnel", "no"},
    {"permituserrc", "no"},
    {"maxsessions", "1"},
    {"clientaliveinterval", "60"},
    {"clientalivecountmax", "3"},
    {"channeltimeout", "session=20m"},
    {"unusedconnectiontimeout", "60"},
};

// What the recipe sets for the whole server: how many connections may be
// opening at once, in all and from one client.
const std::pair<const char*, const char*> ServerWideSettings[] = {
    {"maxstartups", "10:30:100"},
    {"persourcemaxstartups", "4"},
    {"persourcenetblocksize", "32:128"},
};

// An `sshd -T` report without the server-wide lines of the recipe.
std::string WithoutServerWide(const std::string& report) {
    std::istringstream in(report);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        const bool serverWide =
            std::any_of(std::begin(ServerWideSettings), std::end(ServerWideSettings),
                        [&](const auto& s) { return line.rfind(std::string(s.first) + " ", 0) == 0; });
        if (!serverWide) kept += line + "\n";
    }
    return kept;
}

std::string Effective(const std::string& report, const std::string& key) {
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
    return "(not reported)";
}

// The system's server configuration with its drop-in folder replaced by
// dir/name; the path of the file written.
std::string ConfigWithDropIns(const std::string& main, const std::string& include, const std::string& dir,
                              const std::string& name) {
    std::string config = main;
    config.replace(config.find(include), include.size(), "Include " + dir + "/" + name + "/*.conf");
    const std::string file = dir + "/" + name + ".conf";
    std::ofstream(file) << config << "\nHostKey " << dir << "/host_key\n";
    return file;
}

// sshd's effective settings for a connection of user.
std::string EffectiveFor(const std::string& file, const std::string& user) {
    std::string out;
    EXPECT_EQ(
        RunCommand({"/usr/sbin/sshd", "-T", "-f", file, "-C", "user=" + user + ",host=reader,addr=127.0.0.1"}, &out), 0)
        << out;
    return out;
}

// The recipe dropped into the system's own server configuration, as the
// README says to: sshd accepts it, it holds for the account vesk, and every
// other account gets exactly what it got without it (the Match block ends
// with its file instead of swallowing the global lines after the Include).
TEST(SshRecipe, FitsTheSystemsServerConfigurationAndOnlyTheReadersAccount) {
    if (geteuid() != 0) GTEST_SKIP() << "SSH recipe check skipped: sshd -t needs root";
    const std::string system = "/etc/ssh/sshd_config";
    std::ifstream in(system);
    if (!in || access("/usr/sbin/sshd", X_OK) != 0) GTEST_SKIP() << "no OpenSSH server configuration here";
    const std::string main{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string include = "Include /etc/ssh/sshd_config.d/*.conf";
    if (main.find(include) == std::string::npos) GTEST_SKIP() << system << " has no '" << include << "'";

    char name[] = "/tmp/vesk-recipe-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string dir = name;
    std::filesystem::create_directories(dir + "/with");
    std::filesystem::create_directories(dir + "/without");
    std::filesystem::copy_file(Recipe, dir + "/with/vesk.conf");
    std::string out;
    ASSERT_EQ(RunCommand({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", dir + "/host_key"}, &out), 0)
        << out;
    const std::string with = ConfigWithDropIns(main, include, dir, "with");
    const std::string without = ConfigWithDropIns(main, include, dir, "without");
    mkdir("/run/sshd", 0755);

    EXPECT_EQ(RunCommand({"/usr/sbin/sshd", "-t", "-f", with}, &out), 0) << out;
    const std::string readers = EffectiveFor(with, "vesk");
    const std::string others = EffectiveFor(with, "someone");
    const std::string before = EffectiveFor(without, "someone");
    std::filesystem::remove_all(dir);

    for (const auto& [key, value] : ReaderSettings) EXPECT_EQ(Effective(readers, key), value) << key;
    for (const auto& [key, value] : ServerWideSettings) {
        EXPECT_EQ(Effective(readers, key), value) << key;
        EXPECT_EQ(Effective(others, key), value) << key;
    }
    EXPECT_EQ(WithoutServerWide(others), WithoutServerWide(before)) << "the recipe changes what other accounts get";
}

}  // namespace
