#include "text/text_lines.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr int SealsThatFreeze = F_SEAL_SHRINK | F_SEAL_WRITE;

}  // namespace

TTextLines::TTextLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Have += line.size() + 1;
    Capacity = Have;
    Buffer.reset(new char[std::max<std::size_t>(Capacity, 1)]);
    std::size_t at = 0;
    for (const std::string& line : lines) {
        std::memcpy(Buffer.get() + at, line.data(), line.size());
        at += line.size();
        Buffer[at++] = '\n';
    }
    SizeAtOpen = Have;
    Indexed = false;
    IndexAll();
}

TTextLines::~TTextLines() { Close(); }

TTextLines::TTextLines(TTextLines&& other) noexcept { *this = std::move(other); }

TTextLines& TTextLines::operator=(TTextLines&& other) noexcept {
    if (this == &other) return *this;
    Close();
    Fd = std::exchange(other.Fd, -1);
    Buffer = std::move(other.Buffer);
    Capacity = std::exchange(other.Capacity, 0);
    Map = std::exchange(other.Map, nullptr);
    Have = std::exchange(other.Have, 0);
    SizeAtOpen = std::exchange(other.SizeAtOpen, 0);
    AllRead = std::exchange(other.AllRead, true);
    ReadFailed = std::exchange(other.ReadFailed, false);
    Indexed = std::exchange(other.Indexed, true);
    Scanned = std::exchange(other.Scanned, 0);
    Starts = std::exchange(other.Starts, {0});
    LongestSeen = std::exchange(other.LongestSeen, 0);
    TailRev = std::exchange(other.TailRev, {});
    TailBase = std::exchange(other.TailBase, 0);
    Renumbered = std::exchange(other.Renumbered, 0);
    TailRead = std::exchange(other.TailRead, 0);
    TailEnd = std::exchange(other.TailEnd, 0);
    return *this;
}

void TTextLines::Close() {
    if (Fd >= 0) close(Fd);
    Fd = -1;
    if (Map != nullptr) munmap(const_cast<char*>(Map), Have);
    Map = nullptr;
}

bool TTextLines::Open(const std::string& path) { return Open(TFd(open(path.c_str(), O_RDONLY | O_CLOEXEC))); }

bool TTextLines::Open(TFd file) {
    *this = TTextLines();
    Fd = std::exchange(file.Fd, -1);
    if (Fd < 0) return false;
    struct stat st{};
    if (fstat(Fd, &st) == 0 && S_ISREG(st.st_mode)) SizeAtOpen = static_cast<std::size_t>(st.st_size);
    AllRead = false;
    Indexed = false;
    if (MapSealed()) {
        Scan(std::min(Have, FirstBytes));
        return true;
    }
    // A directory, or a file that cannot be read from its start.
    if (!ReadMore(FirstBytes) && ReadFailed) {
        *this = TTextLines();
        return false;
    }
    Scan(Have);
    return true;
}

// A copy sealed against shrinking and writing cannot change under the
// mapping, so the mapping is safe to keep; any other file could be cut
// short while mapped, so it is read instead.
bool TTextLines::MapSealed() {
    const int seals = fcntl(Fd, F_GET_SEALS);
    if (seals < 0 || (seals & SealsThatFreeze) != SealsThatFreeze) return false;
    if (SizeAtOpen > 0) {
        void* map = mmap(nullptr, SizeAtOpen, PROT_READ, MAP_SHARED, Fd, 0);
        if (map == MAP_FAILED) return false;
        Map = static_cast<const char*>(map);
    }
    Have = SizeAtOpen;
    AllRead = true;
    close(Fd);
    Fd = -1;
    return true;
}

ssize_t TTextLines::ReadOnce(char* into, std::size_t bytes) {
    ssize_t n;
    do n = read(Fd, into, bytes);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        ReadFailed = n < 0;
        AllRead = true;
        close(Fd);
        Fd = -1;
    }
    return n;
}

// Room is made for the size the file had when opened; only a file that
// has grown since needs more, which a small read finds out first.
bool TTextLines::ReadMore(std::size_t bytes) {
    if (AllRead) return false;
    std::size_t got = 0;
    if (Capacity == Have) {
        char probe[4096];
        const ssize_t n = ReadOnce(probe, std::min(sizeof probe, bytes));
        if (n <= 0) return false;
        const std::size_t wanted = std::max({Have + bytes, SizeAtOpen, Capacity * 2});
        std::unique_ptr<char[]> grown(new char[wanted]);
        if (Have > 0) std::memcpy(grown.get(), Buffer.get(), Have);
        std::memcpy(grown.get() + Have, probe, static_cast<std::size_t>(n));
        Buffer = std::move(grown);
        Capacity = wanted;
        got = static_cast<std::size_t>(n);
    }
    bytes = std::min(bytes, Capacity - Have);
    if (Have < TailRead) bytes = std::min(bytes, TailRead - Have);
    while (got < bytes) {
        const ssize_t n = ReadOnce(Buffer.get() + Have + got, bytes - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    Have += got;
    SkipTailStretch();
    return got > 0;
}

// Reading from the start goes on after the stretch read for the end.
void TTextLines::SkipTailStretch() {
    if (Have != TailRead || TailRead >= TailEnd || Fd < 0) return;
    Have = TailEnd;
    if (lseek(Fd, static_cast<off_t>(Have), SEEK_SET) < 0) {
        ReadFailed = true;
        AllRead = true;
        close(Fd);
        Fd = -1;
    }
}

bool TTextLines::Reach(std::size_t count) {
    while (Known() < count && !Indexed) IndexSome(FirstBytes);
    return Known() >= count;
}

void TTextLines::IndexAll() {
    while (!IndexSome(4 * FirstBytes)) {}
}

bool TTextLines::IndexSome(std::size_t bytes) {
    if (Indexed) return true;
    if (Scanned + bytes > Have) ReadMore(Scanned + bytes - Have);
    Scan(std::min(Have, Scanned + bytes));
    return Indexed;
}

std::size_t TTextLines::CountOrGuess() const {
    if (Indexed) return Known();
    if (HasTail()) return Reached();
    const double share = Scanned > 0 && SizeAtOpen > Scanned ? static_cast<double>(SizeAtOpen) / Scanned : 0;
    const auto guess = static_cast<std::size_t>(static_cast<double>(Known()) * share);
    return std::max(guess, Known() + 1);
}

std::size_t TTextLines::BytesFrom(std::size_t i) const {
    const std::size_t size = AllRead ? Have : std::max(SizeAtOpen, Have);
    return size - std::min(size, Starts[i]);
}

std::string_view TTextLines::Line(std::size_t i) const {
    const char* data = Data();
    const bool tail = i >= Known();
    const std::size_t start = tail ? StartOf(i) : Starts[i];
    std::size_t end = tail ? TailRev[TailCount() - (i - TailBase) - 1] : Starts[i + 1];
    // A line holds no CR or LF, so any at its end are its line end.
    if (end > start && data[end - 1] == '\n') --end;
    if (end > start && data[end - 1] == '\r') --end;
    return {data + start, end - start};
}

std::string_view TTextLines::Span(std::size_t first, std::size_t last) const {
    const std::string_view end = Line(last - 1);
    const char* from = Data() + Starts[first];
    return {from, static_cast<std::size_t>(end.data() + end.size() - from)};
}

std::size_t TTextLines::LineAt(const char* at, std::size_t near) const {
    const auto offset = static_cast<std::size_t>(at - Data());
    for (std::size_t i = near; i < near + 2 && i + 1 < Starts.size(); ++i)
        if (Starts[i] <= offset && offset < Starts[i + 1]) return i;
    const auto it = std::upper_bound(Starts.begin(), Starts.end(), offset);
    return static_cast<std::size_t>(it - Starts.begin()) - 1;
}

std::string TTextLines::Joined() {
    IndexAll();
    std::string out;
    out.reserve(Have + Known());
    for (std::size_t i = 0; i < Known(); ++i) out.append(Line(i)).append(1, '\n');
    return out;
}

std::size_t TTextLines::StartOf(std::size_t i) const {
    if (i < Known() || !HasTail()) return Starts[std::min(i, Known())];
    return TailRev[TailCount() - (i - TailBase)];
}

std::size_t TTextLines::NumberAt(std::size_t offset) const {
    if (HasTail() && offset >= TailFirst()) {
        // The first start at or before offset, in the starts from the last line back.
        const auto it = std::lower_bound(TailRev.begin() + 1, TailRev.end(), offset, std::greater<>());
        return TailBase + (TailRev.end() - it) - 1;
    }
    const auto it = std::upper_bound(Starts.begin(), Starts.end(), offset);
    const auto i = static_cast<std::size_t>(it - Starts.begin()) - 1;
    return std::min(i, Known() > 0 ? Known() - 1 : 0);
}

std::size_t TTextLines::EndForTail() const {
    if (Map != nullptr || AllRead) return Have;
    return Capacity >= SizeAtOpen ? SizeAtOpen : 0;
}

// A file being read gets the bytes from its end in one read each time more
// are wanted; what it read from its start is not read again.
bool TTextLines::HaveBefore(std::size_t from) {
    if (Map != nullptr || AllRead) return true;
    if (TailEnd == 0) TailRead = TailEnd = TailRev.front();
    const std::size_t lo = std::max(from, Have);
    for (std::size_t at = lo; at < TailRead;) {
        ssize_t n;
        do n = pread(Fd, Buffer.get() + at, TailRead - at, static_cast<off_t>(at));
        while (n < 0 && errno == EINTR);
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    TailRead = std::min(TailRead, lo);
    SkipTailStretch();
    return true;
}

std::size_t TTextLines::TailGuess() const {
    const std::size_t floor = Starts.back();
    const std::size_t seenBytes = floor + (TailRev.front() - TailFirst());
    const std::size_t seenLines = Known() + TailCount();
    const double perByte = seenBytes > 0 ? static_cast<double>(seenLines) / static_cast<double>(seenBytes) : 0;
    const auto gap = static_cast<std::size_t>(static_cast<double>(TailFirst() - floor) * perByte + 0.5);
    return Known() + std::max<std::size_t>(gap, 1);
}

void TTextLines::Renumber(std::size_t base) {
    if (base != TailBase) ++Renumbered;
    TailBase = base;
}

// Backwards from the first line read from the end: past its line end to
// the line end before it, or to the start of the line the index is on,
// where the two meet.
bool TTextLines::ReadBackOne() {
    constexpr std::size_t Stretch = 64 * 1024;
    const std::size_t floor = Starts.back();
    const std::size_t p = TailFirst();
    if (p <= floor) return false;
    std::size_t q = p;
    if (!HaveBefore(q - 1)) return false;
    const char* data = Data();
    if (data[q - 1] == '\n' || data[q - 1] == '\r') {
        --q;
        if (data[q] == '\n' && q > floor) {
            if (!HaveBefore(q - 1)) return false;
            data = Data();
            if (data[q - 1] == '\r') --q;
        }
    }
    std::size_t start = floor;
    while (q > floor) {
        const std::size_t lo = q - std::min(Stretch, q - floor);
        if (!HaveBefore(lo)) return false;
        data = Data();
        const void* lf = memrchr(data + lo, '\n', q - lo);
        const void* cr = memrchr(data + lo, '\r', q - lo);
        const char* hit = std::max(static_cast<const char*>(lf), static_cast<const char*>(cr));
        if (hit != nullptr) {
            start = static_cast<std::size_t>(hit - data) + 1;
            break;
        }
        q = lo;
    }
    TailRev.push_back(start);
    if (start == floor) {
        MeetTail();
        return true;
    }
    if (TailBase > 0) --TailBase;
    if (TailBase < Known() + 1) Renumber(TailGuess());
    return true;
}

void TTextLines::ReadTail(std::size_t count) {
    if (Indexed) return;
    const bool fresh = !HasTail();
    if (fresh) {
        const std::size_t end = EndForTail();
        if (end == 0 || end <= Starts.back()) {
            IndexAll();
            return;
        }
        TailRev = {end};
        TailBase = SIZE_MAX / 2;  // until the guess below
    }
    bool read = true;
    while (!TailRev.empty() && TailCount() < count && (read = ReadBackOne())) {}
    if (!read) {
        // The file could not be read back: the index reads it all instead.
        DropTail();
        IndexAll();
        return;
    }
    if (fresh && HasTail()) TailBase = TailGuess();
}

void TTextLines::DropTail() {
    if (HasTail()) ++Renumbered;
    TailRev.clear();
    TailBase = 0;
}

std::size_t TTextLines::Back(std::size_t i) {
    if (!HasTail() || i < Known() || i >= TailBase) return i;
    const std::size_t above = TailBase - i;
    const std::size_t from = TailFirst();
    for (std::size_t k = 0; k < above && HasTail(); ++k)
        if (!ReadBackOne()) break;
    const std::size_t first = NumberAt(from);
    return first >= above ? first - above : 0;
}

// The index is on the first line read from the end: it has its own number
// now, and the lines after it follow in the index.
void TTextLines::MeetTail() {
    Renumber(Known());
    for (std::size_t k = TailRev.size() - 1; k-- > 0;) EndLine(TailRev[k]);
    Scanned = Starts.back();
    TailRev.clear();
    TailBase = 0;
    if (AllRead && Scanned >= Have) Indexed = true;
}

void TTextLines::EndLine(std::size_t next) {
    Starts.push_back(next);
    LongestSeen = std::max(LongestSeen, Line(Known() - 1).size());
}

// Each of CR and LF is looked for once per stretch, so a text with only
// one kind of line end costs one pass. A CR at the end of what has been
// read waits for the next byte, which may be its LF.
void TTextLines::Scan(std::size_t limit) {
    if (HasTail()) limit = std::min(limit, TailFirst());
    const char* data = Data();
    const auto find = [&](char c, std::size_t from) {
        const void* p = std::memchr(data + from, c, limit - from);
        return p != nullptr ? static_cast<std::size_t>(static_cast<const char*>(p) - data) : limit;
    };
    std::size_t at = Scanned;
    std::size_t lf = at < limit ? find('\n', at) : limit;
    std::size_t cr = at < limit ? find('\r', at) : limit;
    while (at < limit) {
        if (lf < at) lf = find('\n', at);
        if (cr < at) cr = find('\r', at);
        const std::size_t end = std::min(lf, cr);
        if (end == limit) {
            at = limit;
            break;
        }
        if (end == cr) {
            if (end + 1 == Have && !AllRead) {
                at = end;
                break;
            }
            at = end + 1 < Have && data[end + 1] == '\n' ? end + 2 : end + 1;
        } else {
            at = end + 1;
        }
        EndLine(at);
    }
    Scanned = std::max(Scanned, at);
    const bool ended = AllRead && Scanned >= Have;
    if (HasTail() && Starts.back() == TailFirst())
        MeetTail();
    else if (HasTail() && !ended && Known() >= TailBase)
        Renumber(TailGuess());
    if (HasTail() && !ended) return;
    DropTail();  // a file cut short under the lines read from its end
    if (ended) {
        if (Starts.back() < Have) EndLine(Have);
        Indexed = true;
    }
}
