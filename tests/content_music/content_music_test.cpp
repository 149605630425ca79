// The five music modules as the track menu describes them: each must load
// in libopenmpt without a logged complaint, carry the signature and title of
// its format, match the size and playing time the menu shows, loop back to
// its first order, sound in its first seconds without clipping, and have
// samples whose ends and loop seams do not click.
#include <libopenmpt/libopenmpt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Kind { Mod, It };

struct Track {
    const char* file;
    Kind kind;
    const char* title;
    int kilobytes;  // as the menu shows it, 1 kb = 1024 bytes
    int seconds;    // playing time of one pass
};

const Track kTracks[] = {
    {"music1.mod", Kind::Mod, "22k_quon_remix", 22, 1 * 60 + 8},
    {"music2.mod", Kind::Mod, "lady lucifer", 54, 3 * 60 + 4},
    {"music3.mod", Kind::Mod, "bicycle race", 28, 1 * 60 + 24},
    {"music4.it", Kind::It, "earthbound (snes)", 960, 3 * 60 + 31},
    {"music5.it", Kind::It, "super mario world (snes)", 336, 1 * 60 + 20},
};

// Names the track in test output instead of dumping its bytes.
void PrintTo(const Track& t, std::ostream* os) { *os << t.file; }

std::vector<std::uint8_t> ReadFile(const std::string& name) {
    std::ifstream in(std::string(VESK_SOURCE_DIR) + "/issues/01/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void CollectLog(const char* message, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(message ? message : "");
}

// A loaded module that remembers every message libopenmpt logged.
class Loaded {
public:
    explicit Loaded(const std::vector<std::uint8_t>& data) {
        int error = 0;
        mod_ = openmpt_module_create_from_memory2(data.data(), data.size(), CollectLog, &log_, nullptr, nullptr, &error,
                                                  nullptr, nullptr);
    }
    ~Loaded() {
        if (mod_) openmpt_module_destroy(mod_);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    openmpt_module* get() const { return mod_; }
    const std::vector<std::string>& log() const { return log_; }

    std::string Metadata(const char* key) const {
        const char* s = openmpt_module_get_metadata(mod_, key);
        std::string out = s ? s : "";
        openmpt_free_string(s);
        return out;
    }

    std::vector<std::int16_t> Render(double seconds) const {
        std::vector<std::int16_t> pcm(static_cast<std::size_t>(44100 * seconds) * 2);
        std::size_t done = 0;
        while (done < pcm.size() / 2) {
            const std::size_t want = std::min<std::size_t>(4096, pcm.size() / 2 - done);
            const std::size_t got = openmpt_module_read_interleaved_stereo(mod_, 44100, want, pcm.data() + 2 * done);
            if (got == 0) break;
            done += got;
        }
        pcm.resize(done * 2);
        return pcm;
    }

private:
    openmpt_module* mod_ = nullptr;
    std::vector<std::string> log_;
};

std::uint32_t Le16(const std::vector<std::uint8_t>& d, std::size_t at) { return d.at(at) | (d.at(at + 1) << 8); }
std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) { return Le16(d, at) | (Le16(d, at + 2) << 16); }
std::uint32_t Be16(const std::vector<std::uint8_t>& d, std::size_t at) { return (d.at(at) << 8) | d.at(at + 1); }

// One sample's PCM scaled to -1..1, with its loop (end == 0: no loop).
struct Pcm {
    std::vector<double> v;
    std::size_t loop_start = 0, loop_end = 0;
};

std::vector<Pcm> ModSamples(const std::vector<std::uint8_t>& d) {
    int patterns = 0;
    for (int i = 0; i < 128; ++i) patterns = std::max<int>(patterns, d.at(952 + i) + 1);
    std::size_t at = 1084 + 1024 * static_cast<std::size_t>(patterns);
    std::vector<Pcm> out;
    for (int s = 0; s < 31; ++s) {
        const std::size_t h = 20 + 30 * s;
        const std::size_t len = 2 * Be16(d, h + 22);
        const std::size_t ls = 2 * Be16(d, h + 26), ll = 2 * Be16(d, h + 28);
        Pcm p;
        for (std::size_t i = 0; i < len; ++i) p.v.push_back(static_cast<std::int8_t>(d.at(at + i)) / 128.0);
        if (ll > 2) p.loop_start = ls, p.loop_end = ls + ll;
        at += len;
        if (len) out.push_back(std::move(p));
    }
    return out;
}

std::vector<Pcm> ItSamples(const std::vector<std::uint8_t>& d) {
    const std::size_t orders = Le16(d, 0x20), instruments = Le16(d, 0x22), samples = Le16(d, 0x24);
    std::vector<Pcm> out;
    for (std::size_t s = 0; s < samples; ++s) {
        const std::size_t h = Le32(d, 0xC0 + orders + 4 * (instruments + s));
        const unsigned flags = d.at(h + 0x12);
        const std::size_t len = Le32(d, h + 0x30), at = Le32(d, h + 0x48);
        Pcm p;
        for (std::size_t i = 0; i < len; ++i) {
            p.v.push_back((flags & 2) ? static_cast<std::int16_t>(Le16(d, at + 2 * i)) / 32768.0
                                      : static_cast<std::int8_t>(d.at(at + i)) / 128.0);
        }
        if (flags & 0x10) p.loop_start = Le32(d, h + 0x34), p.loop_end = Le32(d, h + 0x38);
        out.push_back(std::move(p));
    }
    return out;
}

// The loudness of a render, after EBU R 128 (tools/music/check.py --figures
// prints the same figures): K-weighted power in steps of 100 ms; the
// integrated level over 400 ms blocks gated at -70 LUFS and 10 LU under;
// short-term levels over 3 s and their loudness range (gated at -70 and
// 20 LU under, 10th to 95th percentile); the share of short-term windows
// 6 LU or more under the integrated level; the first 2 s against it.
struct Shape {
    double peak_db = -120;     // highest sample, dBFS
    double left_right_db = 0;  // power of the left over the right channel
    double level_lufs = -120;
    double range_lu = 0;
    double under_share = 0;  // 0..1
    double first_lu = 0;     // first 2 s, against the level
};

double Db(double power) { return 10 * std::log10(std::max(power, 1e-12)); }
double Lufs(double power) { return -0.691 + Db(power); }

// One biquad section, direct form I.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    Biquad(double nb0, double nb1, double nb2, double a0, double na1, double na2)
        : b0(nb0 / a0), b1(nb1 / a0), b2(nb2 / a0), a1(na1 / a0), a2(na2 / a0) {}
    double operator()(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

// The K-weighting of ITU-R BS.1770 at 44.1 kHz: a +4 dB shelf above about
// 1.5 kHz, then a high pass at 38 Hz.
struct KWeight {
    Biquad shelf = Shelf(), high_pass = HighPass();
    double operator()(double x) { return high_pass(shelf(x)); }
    static Biquad Shelf() {
        const double w = 2 * M_PI * 1500.0 / 44100, a = std::pow(10, 4.0 / 40);
        const double c = std::cos(w), r = 2 * std::sqrt(a) * std::sin(w) / (2 / std::sqrt(2.0));
        return {a * ((a + 1) + (a - 1) * c + r), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - r),
                (a + 1) - (a - 1) * c + r,       2 * ((a - 1) - (a + 1) * c),      (a + 1) - (a - 1) * c - r};
    }
    static Biquad HighPass() {
        const double w = 2 * M_PI * 38.0 / 44100, c = std::cos(w), al = std::sin(w);
        return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al};
    }
};

double MeanOf(const std::vector<double>& v, std::size_t from, std::size_t n) {
    double s = 0;
    for (std::size_t i = from; i < from + n; ++i) s += v[i];
    return s / n;
}

Shape ShapeOf(const std::vector<std::int16_t>& pcm) {
    Shape s;
    const std::size_t frames = pcm.size() / 2, step = 4410;
    KWeight kl, kr;
    double left = 0, right = 0, peak = 0, acc = 0;
    std::vector<double> power;  // K-weighted, per 100 ms
    for (std::size_t i = 0; i < frames; ++i) {
        const double l = pcm[2 * i] / 32768.0, r = pcm[2 * i + 1] / 32768.0;
        peak = std::max({peak, std::fabs(l), std::fabs(r)});
        left += l * l;
        right += r * r;
        const double wl = kl(l), wr = kr(r);
        acc += wl * wl + wr * wr;
        if ((i + 1) % step == 0) power.push_back(acc / step), acc = 0;
    }
    s.peak_db = Db(peak * peak);
    s.left_right_db = Db(left) - Db(right);
    if (power.size() < 30) return s;
    std::vector<double> blocks;
    for (std::size_t i = 0; i + 4 <= power.size(); ++i) blocks.push_back(MeanOf(power, i, 4));
    auto gated_mean = [](const std::vector<double>& v, double gate) {
        double sum = 0;
        std::size_t n = 0;
        for (double p : v)
            if (Lufs(p) > gate) sum += p, ++n;
        return n ? sum / n : 0.0;
    };
    s.level_lufs = Lufs(gated_mean(blocks, Lufs(gated_mean(blocks, -70)) - 10));
    std::vector<double> shorts;
    for (std::size_t i = 0; i + 30 <= power.size(); ++i) shorts.push_back(MeanOf(power, i, 30));
    const double gate = Lufs(gated_mean(shorts, -70)) - 20;
    std::vector<double> kept;
    std::size_t under = 0;
    for (double p : shorts) {
        if (Lufs(p) > gate && Lufs(p) > -70) kept.push_back(Lufs(p));
        if (Lufs(p) <= s.level_lufs - 6) ++under;
    }
    std::sort(kept.begin(), kept.end());
    auto at = [&](double q) { return kept[static_cast<std::size_t>(q * (kept.size() - 1) + 0.5)]; };
    if (!kept.empty()) s.range_lu = at(0.95) - at(0.10);
    s.under_share = static_cast<double>(under) / shorts.size();
    s.first_lu = Lufs(MeanOf(power, 0, 20)) - s.level_lufs;
    return s;
}

// A sine of the given amplitudes (0..1) on left and right, one value per
// second of a tone at 441 Hz.
std::vector<std::int16_t> Tone(const std::vector<std::pair<double, double>>& seconds) {
    std::vector<std::int16_t> pcm;
    for (const auto& [l, r] : seconds)
        for (int i = 0; i < 44100; ++i) {
            const double v = std::sin(2 * M_PI * 441.0 * i / 44100.0);
            pcm.push_back(static_cast<std::int16_t>(std::lround(32767 * l * v)));
            pcm.push_back(static_cast<std::int16_t>(std::lround(32767 * r * v)));
        }
    return pcm;
}

TEST(MusicShape, MeasuresLoudnessRangeAndBalance) {
    using Seconds = std::vector<std::pair<double, double>>;
    auto repeat = [](std::pair<double, double> v, int n) { return Seconds(n, v); };
    auto join = [](Seconds a, const Seconds& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        Seconds seconds;
        double peak, balance, level, range, under, first;
    };
    // A 441 Hz sine of amplitude 0.5 on both sides is -6.7 LUFS.
    const Case kCases[] = {
        {"steady and centred", repeat({0.5, 0.5}, 20), -6.0, 0.0, -6.7, 0.0, 0.0, 0.0},
        {"left 6 dB louder", repeat({0.5, 0.25}, 20), -6.0, 6.0, -8.8, 0.0, 0.0, 0.0},
        {"a quiet third 12 dB down", join(repeat({0.125, 0.125}, 8), repeat({0.5, 0.5}, 16)), -6.0, 0.0, -6.7, 12.0,
         0.27, -12.0},
        // only the windows across the step count in the range, not the silence
        {"silence stays under the gate", join(repeat({0.0, 0.0}, 8), repeat({0.5, 0.5}, 16)), -6.0, 0.0, -6.7, 2.5,
         0.27, -114.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Shape s = ShapeOf(Tone(c.seconds));
        EXPECT_NEAR(s.peak_db, c.peak, 0.1);
        EXPECT_NEAR(s.left_right_db, c.balance, 0.1);
        EXPECT_NEAR(s.level_lufs, c.level, 0.2);
        EXPECT_NEAR(s.range_lu, c.range, 0.5);
        EXPECT_NEAR(s.under_share, c.under, 0.03);
        EXPECT_NEAR(s.first_lu, c.first, 0.3);
    }
}

class MusicTrack : public ::testing::TestWithParam<Track> {
protected:
    void SetUp() override {
        data_ = ReadFile(GetParam().file);
        ASSERT_FALSE(data_.empty()) << GetParam().file << " is missing";
    }
    std::vector<std::uint8_t> data_;
};

TEST_P(MusicTrack, SizeIsWithinFivePercentOfTheMenuFigure) {
    const double expected = GetParam().kilobytes * 1024.0;
    EXPECT_NEAR(static_cast<double>(data_.size()), expected, expected * 0.05);
}

TEST_P(MusicTrack, CarriesTheSignatureAndTitleOfItsFormat) {
    const Track& t = GetParam();
    if (t.kind == Kind::Mod) {
        ASSERT_GE(data_.size(), 1084u);
        EXPECT_EQ(std::string(data_.begin() + 1080, data_.begin() + 1084), "M.K.");
        std::string title(data_.begin(), data_.begin() + 20);
        title.resize(title.find('\0') == std::string::npos ? 20 : title.find('\0'));
        EXPECT_EQ(title, t.title);
    } else {
        ASSERT_GE(data_.size(), 0xC0u);
        EXPECT_EQ(std::string(data_.begin(), data_.begin() + 4), "IMPM");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data_.data() + 4)), t.title);
    }
}

TEST_P(MusicTrack, LoadsWithoutAnyLoggedMessage) {
    Loaded m(data_);
    ASSERT_NE(m.get(), nullptr);
    for (const std::string& line : m.log()) ADD_FAILURE() << "libopenmpt: " << line;
    EXPECT_EQ(m.Metadata("warnings"), "");
    EXPECT_EQ(m.Metadata("title"), GetParam().title);
    EXPECT_EQ(m.Metadata("type"), GetParam().kind == Kind::Mod ? "mod" : "it");
}

// The IT tracks are titled after a console with eight voices.
TEST_P(MusicTrack, HasFourChannelsIfAModAndAtMostEightIfAnIt) {
    Loaded m(data_);
    ASSERT_NE(m.get(), nullptr);
    const int channels = openmpt_module_get_num_channels(m.get());
    if (GetParam().kind == Kind::Mod) {
        EXPECT_EQ(channels, 4);
    } else {
        EXPECT_GE(channels, 4);
        EXPECT_LE(channels, 8);
    }
}

TEST_P(MusicTrack, OnePassLastsThePlayingTimeOfTheMenu) {
    Loaded m(data_);
    ASSERT_NE(m.get(), nullptr);
    EXPECT_EQ(openmpt_module_get_num_subsongs(m.get()), 1);
    EXPECT_NEAR(openmpt_module_get_duration_seconds(m.get()), GetParam().seconds, 1.0);
}

TEST_P(MusicTrack, LoopsBackToItsFirstOrder) {
    Loaded m(data_);
    ASSERT_NE(m.get(), nullptr);
    const double duration = openmpt_module_get_duration_seconds(m.get());
    openmpt_module_set_repeat_count(m.get(), -1);
    openmpt_module_set_position_seconds(m.get(), duration - 1.0);
    const std::vector<std::int16_t> pcm = m.Render(2.0);
    EXPECT_EQ(pcm.size(), 2u * 88200u) << "playback stopped at the end instead of looping";
    EXPECT_EQ(openmpt_module_get_current_order(m.get()), 0);
    EXPECT_LT(openmpt_module_get_current_row(m.get()), 16);
}

TEST_P(MusicTrack, FirstTenSecondsAreAudibleAndUnclipped) {
    Loaded m(data_);
    ASSERT_NE(m.get(), nullptr);
    const std::vector<std::int16_t> pcm = m.Render(10.0);
    ASSERT_EQ(pcm.size(), 2u * 441000u);
    std::size_t clipped = 0;
    double sum = 0;
    for (std::int16_t v : pcm) {
        if (v >= 32767 || v <= -32767) ++clipped;
        sum += static_cast<double>(v) * v;
    }
    EXPECT_EQ(clipped, 0u);
    const double rms_db = 20 * std::log10(std::sqrt(sum / pcm.size()) / 32768.0);
    EXPECT_GT(rms_db, -30.0) << "too quiet";
    EXPECT_LT(rms_db, -8.0) << "too loud";
    // no second of (near) silence inside the opening
    for (std::size_t sec = 0; sec < 10; ++sec) {
        double s = 0;
        for (std::size_t i = sec * 88200; i < (sec + 1) * 88200; ++i) s += static_cast<double>(pcm[i]) * pcm[i];
        EXPECT_GT(20 * std::log10(std::sqrt(s / 88200) / 32768.0 + 1e-12), -50.0) << "second " << sec;
    }
}

TEST_P(MusicTrack, SampleEndsAndLoopSeamsDoNotClick) {
    const std::vector<Pcm> samples = GetParam().kind == Kind::Mod ? ModSamples(data_) : ItSamples(data_);
    ASSERT_FALSE(samples.empty());
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const Pcm& p = samples[k];
        ASSERT_GE(p.v.size(), 2u);
        double steepest = 0;
        for (std::size_t i = 1; i < p.v.size(); ++i) steepest = std::max(steepest, std::fabs(p.v[i] - p.v[i - 1]));
        if (p.loop_end == 0) {
            EXPECT_LT(std::fabs(p.v.back()), 0.02) << "sample " << k + 1 << " stops on a step";
        } else {
            ASSERT_LT(p.loop_start, p.loop_end);
            ASSERT_LE(p.loop_end, p.v.size());
            const double seam = std::fabs(p.v[p.loop_start] - p.v[p.loop_end - 1]);
            EXPECT_LE(seam, steepest + 1e-9) << "sample " << k + 1 << " loop seam jumps";
        }
    }
}

// Dynamics from the arrangement: a loudness range like real modules', no
// long stretch far under the track's level, an opening at its level (the
// menu music loops, so the start must not fade in), both channels about as
// loud, and room left under full scale.
TEST_P(MusicTrack, OnePassHasDynamicsBalanceAndHeadroom) {
    Loaded m(data_);
    ASSERT_NE(m.get(), nullptr);
    const Shape s = ShapeOf(m.Render(GetParam().seconds + 2.0));
    EXPECT_GE(s.range_lu, 2.0) << "loudness range";
    EXPECT_LE(s.range_lu, 8.0) << "loudness range";
    EXPECT_LT(s.under_share, 0.10) << "share of the time 6 LU or more under the level";
    EXPECT_GE(s.first_lu, -10.0) << "first 2 s against the level";
    EXPECT_LE(std::fabs(s.left_right_db), 1.5) << "left against right";
    EXPECT_LE(s.peak_db, -1.0) << "peak";
}

bool IsDrum(const std::string& name) {
    for (const char* d : {"kick", "snare", "hat", "rim", "shaker", "tom", "crash", "clap"})
        if (name.find(d) != std::string::npos) return true;
    return false;
}

// What the patterns of the order list hold: every channel plays notes (none
// carries commands alone) and drums sound on more than one channel.
TEST_P(MusicTrack, ChannelsPlayNotesAndDrumsSpreadOverTwo) {
    Loaded m(data_);
    ASSERT_NE(m.get(), nullptr);
    openmpt_module* mod = m.get();
    const int channels = openmpt_module_get_num_channels(mod);
    const bool by_instrument = openmpt_module_get_num_instruments(mod) > 0;
    std::vector<int> notes(channels), cells(channels), drums(channels);
    for (int o = 0; o < openmpt_module_get_num_orders(mod); ++o) {
        const int pat = openmpt_module_get_order_pattern(mod, o);
        for (int row = 0; row < openmpt_module_get_pattern_num_rows(mod, pat); ++row)
            for (int ch = 0; ch < channels; ++ch) {
                auto cmd = [&](int k) { return openmpt_module_get_pattern_row_channel_command(mod, pat, row, ch, k); };
                const int note = cmd(OPENMPT_MODULE_COMMAND_NOTE), ins = cmd(OPENMPT_MODULE_COMMAND_INSTRUMENT);
                if (note || ins || cmd(OPENMPT_MODULE_COMMAND_VOLUMEEFFECT) || cmd(OPENMPT_MODULE_COMMAND_EFFECT) ||
                    cmd(OPENMPT_MODULE_COMMAND_VOLUME) || cmd(OPENMPT_MODULE_COMMAND_PARAMETER))
                    ++cells[ch];
                if (note < 1 || note > 120 || ins == 0) continue;
                ++notes[ch];
                const char* name = by_instrument ? openmpt_module_get_instrument_name(mod, ins - 1)
                                                 : openmpt_module_get_sample_name(mod, ins - 1);
                if (IsDrum(name ? name : "")) ++drums[ch];
                openmpt_free_string(name);
            }
    }
    int drum_channels = 0;
    for (int ch = 0; ch < channels; ++ch) {
        if (cells[ch]) {
            EXPECT_GT(notes[ch], 0) << "channel " << ch + 1 << " carries commands only";
        }
        drum_channels += drums[ch] > 0;
    }
    EXPECT_GE(drum_channels, 2);
}

// A channel sounds one note at a time: a note that went on ringing under
// the next one on its channel (an IT instrument whose new note action lets
// it continue or fade) would keep more voices going than there are
// channels. Only the few milliseconds in which the player fades out a cut
// note, so that it does not click, may go over.
TEST_P(MusicTrack, NoNoteRingsUnderTheNextOnItsChannel) {
    Loaded m(data_);
    ASSERT_NE(m.get(), nullptr);
    const int channels = openmpt_module_get_num_channels(m.get());
    constexpr std::size_t kStep = 44;  // about a millisecond at 44.1 kHz
    std::vector<std::int16_t> pcm(2 * kStep);
    int stretch = 0, longest = 0, most = 0;
    while (openmpt_module_read_interleaved_stereo(m.get(), 44100, kStep, pcm.data()) > 0) {
        const int voices = openmpt_module_get_current_playing_channels(m.get());
        most = std::max(most, voices);
        stretch = voices > channels ? stretch + 1 : 0;
        longest = std::max(longest, stretch);
    }
    EXPECT_LE(longest, 10) << "milliseconds with more voices than the " << channels << " channels (up to " << most
                           << " at once)";
}

INSTANTIATE_TEST_SUITE_P(Tracks, MusicTrack, ::testing::ValuesIn(kTracks),
                         [](const ::testing::TestParamInfo<Track>& info) {
                             std::string n = info.param.file;
                             std::replace(n.begin(), n.end(), '.', '_');
                             return n;
                         });

}  // namespace
