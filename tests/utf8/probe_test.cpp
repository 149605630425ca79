// The start-up probe on a pty whose other end plays the terminal: a UTF-8
// terminal and an 8-bit one (both emulated, answering the cursor request
// from where their cursor really is), one that never answers, and scripted
// answers; and the locale check.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "term/encoding_probe.h"

namespace {

enum class TAnswer { Utf8Terminal, EightBitTerminal, Silent, Scripted };

// The probe's wait when an answer does come: it returns as soon as the
// report is in, and a loaded machine may take long to send it.
constexpr int AnswerWaitMs = 10000;

// What the probe writes last, erasing its line.
constexpr std::string_view ProbeErase = "\r\x1b[K";

// The master side of a pty: takes what the probe writes and answers like the
// chosen terminal until stopped.
class TFakeTerminal {
public:
    std::string Received;

    TFakeTerminal(int master, TAnswer answer, std::string script)
        : Master(master), Answer(answer), Script(std::move(script)), Worker([this] { Run(); }) {}
    ~TFakeTerminal() { Stop(); }
    TFakeTerminal(const TFakeTerminal&) = delete;
    TFakeTerminal& operator=(const TFakeTerminal&) = delete;

    // Returns once the probe's closing erase has been read, so that nothing
    // the probe wrote is left in the pty for the next case's terminal.
    void Stop() {
        Stopping = true;
        if (Worker.joinable()) Worker.join();
    }

private:
    int Master;
    TAnswer Answer;
    std::string Script;
    std::atomic<bool> Stopping = false;
    std::thread Worker;

    void Run() {
        VTerm* term = vterm_new(25, 80);
        vterm_set_utf8(term, Answer == TAnswer::Utf8Terminal ? 1 : 0);
        vterm_screen_reset(vterm_obtain_screen(term), 1);
        bool scripted = false;
        using Clock = std::chrono::steady_clock;
        std::optional<Clock::time_point> stopBy;
        for (;;) {
            if (Stopping) {
                if (Received.find(ProbeErase) != std::string::npos) break;
                if (!stopBy) stopBy = Clock::now() + std::chrono::milliseconds(AnswerWaitMs);
                if (Clock::now() >= *stopBy) break;
            }
            pollfd p{Master, POLLIN, 0};
            if (poll(&p, 1, 10) <= 0) continue;
            char buf[256];
            const ssize_t n = read(Master, buf, sizeof buf);
            if (n <= 0) break;
            Received.append(buf, static_cast<std::size_t>(n));
            if (Answer == TAnswer::Utf8Terminal || Answer == TAnswer::EightBitTerminal) {
                vterm_input_write(term, buf, static_cast<std::size_t>(n));
                char reply[64];
                std::size_t len;
                while ((len = vterm_output_read(term, reply, sizeof reply)) > 0)
                    if (write(Master, reply, len) != static_cast<ssize_t>(len)) break;
            } else if (Answer == TAnswer::Scripted && !scripted && Received.find("\x1b[6n") != std::string::npos) {
                scripted = true;
                if (write(Master, Script.data(), Script.size()) != static_cast<ssize_t>(Script.size())) break;
            }
        }
        vterm_free(term);
    }
};

class Probe : public ::testing::Test {
protected:
    int Master = -1;
    int Slave = -1;

    void SetUp() override {
        ASSERT_EQ(openpty(&Master, &Slave, nullptr, nullptr, nullptr), 0);
        // As the terminal guard leaves it before main.
        termios t{};
        ASSERT_EQ(tcgetattr(Slave, &t), 0);
        cfmakeraw(&t);
        ASSERT_EQ(tcsetattr(Slave, TCSANOW, &t), 0);
    }
    void TearDown() override {
        close(Slave);
        close(Master);
    }
    // The probe's result, and what the terminal was sent.
    std::pair<TTermEncoding, std::string> Run(TAnswer answer, std::string script, int timeoutMs) {
        TFakeTerminal terminal(Master, answer, std::move(script));
        const TTermEncoding result = ProbeTerminal(Slave, Slave, timeoutMs);
        terminal.Stop();
        return {result, terminal.Received};
    }
};

struct TProbeCase {
    const char* Name;
    TAnswer Answer;
    std::string Script;
    TTermEncoding Expected;
    // The probe's wait: the program's own where no complete report comes,
    // as the case would only wait a long one out.
    int TimeoutMs;
};

TEST_F(Probe, ChoosesByHowFarTheCursorMoved) {
    const TProbeCase cases[] = {
        {"UTF-8 terminal: one column", TAnswer::Utf8Terminal, "", TTermEncoding::Utf8, AnswerWaitMs},
        {"8-bit terminal: two columns", TAnswer::EightBitTerminal, "", TTermEncoding::Cp437, AnswerWaitMs},
        {"no answer at all", TAnswer::Silent, "", TTermEncoding::Cp437, ProbeTimeoutMs},
        {"keys typed before the report", TAnswer::Scripted, "ab\x1b[1;2R", TTermEncoding::Utf8, AnswerWaitMs},
        {"a report of another row", TAnswer::Scripted, "\x1b[12;2R", TTermEncoding::Utf8, AnswerWaitMs},
        {"a report of two columns", TAnswer::Scripted, "\x1b[1;3R", TTermEncoding::Cp437, AnswerWaitMs},
        {"a cursor that did not move", TAnswer::Scripted, "\x1b[1;1R", TTermEncoding::Cp437, AnswerWaitMs},
        {"a malformed report", TAnswer::Scripted, "\x1b[1;xR", TTermEncoding::Cp437, ProbeTimeoutMs},
        {"an unfinished report", TAnswer::Scripted, "\x1b[1;2", TTermEncoding::Cp437, ProbeTimeoutMs},
    };
    for (const TProbeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto [result, received] = Run(c.Answer, c.Script, c.TimeoutMs);
        EXPECT_EQ(result, c.Expected);
        // The probe stands in column 1 of the shell's line and erases it after.
        EXPECT_EQ(received.substr(0, 7), "\r\xc3\xa9\x1b[6n");
    }
}

TEST_F(Probe, LeavesNoAnswerBehindForTheKeyboard) {
    Run(TAnswer::Utf8Terminal, {}, AnswerWaitMs);
    pollfd p{Slave, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0) << "the cursor report was read up";
}

// Sets LC_ALL for one case and puts the environment back.
class TLcAll {
public:
    explicit TLcAll(const char* value) {
        if (const char* old = std::getenv("LC_ALL")) Old = old;
        setenv("LC_ALL", value, 1);
    }
    ~TLcAll() {
        if (Old)
            setenv("LC_ALL", Old->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    TLcAll(const TLcAll&) = delete;
    TLcAll& operator=(const TLcAll&) = delete;

private:
    std::optional<std::string> Old;
};

TEST(Locale, Utf8OnlyForAUtf8CharacterSetAndTheProgramLocaleStays) {
    const struct {
        const char* LcAll;
        bool Utf8;
    } cases[] = {
        {"C.UTF-8", true},
        {"C.utf8", true},
        {"C", false},
        {"POSIX", false},
        // Not installed: the locale cannot be set, so the probe must decide.
        {"xx_NO.UTF-8", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.LcAll);
        const std::string before = std::setlocale(LC_CTYPE, nullptr);
        const TLcAll scope(c.LcAll);
        EXPECT_EQ(LocaleIsUtf8(), c.Utf8);
        EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), before);
    }
}

}  // namespace
