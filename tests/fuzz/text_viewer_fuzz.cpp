// The text viewer loading arbitrary bytes, then shown and driven by arbitrary
// keys. Input: window column, row, width and height (brought into the ranges
// the content pages give), flags (bit 0: no scroll bar), key count k (two
// bytes, low first), k key bytes, then the file. The keys come from standard
// input and their end ends the run. Ctrl+S is taken out of the keys, since
// saving writes wherever the typed name points; delay codes in the file are
// made into plain text, since they only sleep.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "term/keys.h"
#include "tests/fuzz/fuzz_support.h"
#include "widgets/prompts.h"
#include "widgets/text_viewer.h"

namespace {

// The lines Load must give: ends at CR, LF or CR LF, none after a final end.
std::vector<std::string> ExpectedLines(const std::string& data) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\r' || data[i] == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
            continue;
        }
        line += data[i];
        open = true;
    }
    if (open) lines.push_back(line);
    return lines;
}

std::vector<std::string> LinesOf(TTextLines& text) {
    text.IndexAll();
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < text.Known(); ++i) lines.emplace_back(text.Line(i));
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) return 0;
    const std::size_t keyCount = std::min<std::size_t>(data[5] | (data[6] << 8), size - 7);
    std::string keys(reinterpret_cast<const char*>(data + 7), keyCount);
    std::replace(keys.begin(), keys.end(), static_cast<char>(KeyCtrlS), ' ');
    std::string file(reinterpret_cast<const char*>(data + 7 + keyCount), size - 7 - keyCount);
    for (std::size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == '|' && file[i + 1] == 'D') file[i + 1] = 'd';

    const int keysFd = KeysFromBytes(reinterpret_cast<const std::uint8_t*>(keys.data()), keys.size());
    TTerminal term;
    OpenTerminal(term, keysFd);
    // The line editor's end keys as start-up sets them.
    term.LineKeys.EndKeys = TText::Of(KeyEnter);
    term.LineKeys.EndKeysExt.Clear();
    term.Keyboard->OnLost = ThrowInputEnded;
    const int fd = MemoryFile(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    FUZZ_CHECK(fd >= 0);

    TTextViewer v;
    v.TextFg = 7;
    v.TextBg = 16;
    v.BarFg = 7;
    v.BarBg = 0;
    v.WinX = static_cast<std::uint8_t>(1 + data[0] % 80);
    v.WinY = static_cast<std::uint8_t>(1 + data[1] % 25);
    v.WinWidth = static_cast<std::uint8_t>(1 + data[2] % 80);
    v.WinHeight = static_cast<std::uint8_t>(data[3] % 25);
    v.ShowBar = (data[4] & 1) == 0;
    v.Load(TText(FdPath(fd)));
    close(fd);
    FUZZ_CHECK(LinesOf(v.Lines) == ExpectedLines(file));
    FUZZ_CHECK(v.TopLine == 0 && v.LeftCol == 0);
    try {
        v.Run(term);
        FUZZ_CHECK(v.TopLine >= 0);
        FUZZ_CHECK(v.Lines.Empty() || v.TopLine < static_cast<std::int32_t>(v.Lines.Known()));
    } catch (const TInputEnded&) {}
    FUZZ_CHECK(ConCol(term) >= 1 && ConCol(term) <= 80);
    FUZZ_CHECK(ConRow(term) >= 1 && ConRow(term) <= 25);
    close(keysFd);
    return 0;
}
