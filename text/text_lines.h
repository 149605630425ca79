// A text's lines without reading the whole file first: a sealed copy is
// mapped, any other file is read a piece at a time as lines are asked for,
// and the line index grows with what has been read. A line ends at CR, LF
// or CR LF; the ends are not kept, and a line end at the very end of the
// text starts no further line.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/file_io.h"

class TTextLines {
public:
    // What the open reads and indexes before it returns, and what IndexSome
    // takes at a time when asked for more lines.
    static constexpr std::size_t FirstBytes = 256 * 1024;

    TTextLines() = default;
    // Lines held in memory; each must be free of line ends.
    TTextLines(const std::vector<std::string>& lines);  // NOLINT: implicit by design
    ~TTextLines();
    TTextLines(TTextLines&& other) noexcept;
    TTextLines& operator=(TTextLines&& other) noexcept;
    TTextLines(const TTextLines&) = delete;
    TTextLines& operator=(const TTextLines&) = delete;

    // Opens the text at path and indexes the first FirstBytes. False, with
    // no lines, when it cannot be opened or the first read fails. A later
    // read that fails ends the text there; a file that changes while open
    // shows what it held as each piece was read.
    bool Open(const std::string& path);
    // Open on a descriptor already open at the text's start (a sealed copy,
    // as a rule), which the lines take over; none fails as a missing file.
    bool Open(TFd file);

    // Whether the text has at least count lines, indexing as far as needed.
    bool Reach(std::size_t count);
    // Indexes the whole text.
    void IndexAll();
    // Indexes up to about `bytes` more of the text; true once all is indexed.
    bool IndexSome(std::size_t bytes);

    // Lines whose ends are known; all of them once Complete.
    std::size_t Known() const { return Starts.size() - 1; }
    bool Complete() const { return Indexed; }
    bool Empty() const { return Indexed && Known() == 0; }
    // The number of lines, or while the index grows a guess from the share
    // of the text indexed so far (never below Known() + 1).
    std::size_t CountOrGuess() const;

    // The end of a long text without indexing all of it: its last lines are
    // read back from its end. Until the index reaches them their numbers
    // are a guess from the lines per byte seen so far, counted on from the
    // guessed number of the first; the numbers between the index and them
    // belong to no line yet. Renumbers counts the times the guess changed
    // (the index ran into it, or reached the lines and gave them their own).
    // Makes the text's last `count` lines (or all) at hand.
    void ReadTail(std::size_t count);
    // Makes line i (a number between the index and the lines read from the
    // end) at hand by reading further back; the line's number afterwards.
    std::size_t Back(std::size_t i);
    // Line i is at hand: indexed or read from the end.
    bool Has(std::size_t i) const { return i < Known() || (InTail(i) && i - TailBase < TailCount()); }
    // The lines at hand up to the text's end as far as it is known: the
    // number after the last line read from the end, else Known().
    std::size_t Reached() const { return HasTail() ? TailBase + TailCount() : Known(); }
    bool HasTail() const { return TailRev.size() > 1; }
    // Line number i belongs to the lines read from the end.
    bool InTail(std::size_t i) const { return HasTail() && i >= TailBase; }
    std::size_t Renumbers() const { return Renumbered; }
    // Where line i (at hand) starts in the text, and the line that starts
    // at or holds a byte of the text at hand.
    std::size_t StartOf(std::size_t i) const;
    std::size_t NumberAt(std::size_t offset) const;
    // Bytes of the text from line i's start (i <= Known()) to its end; while
    // the file is still being read, as far as its size at the open tells.
    std::size_t BytesFrom(std::size_t i) const;
    // The longest line of those indexed, in characters.
    std::size_t Longest() const { return LongestSeen; }

    // Line i (i < Known()); valid until the text is read further.
    std::string_view Line(std::size_t i) const;
    // The bytes from line `first`'s start to the end of line last - 1
    // (first < last <= Known()), line ends between them included.
    std::string_view Span(std::size_t first, std::size_t last) const;
    // The line a byte of a Span belongs to; `near` (a known line) is tried
    // first, then the line after it.
    std::size_t LineAt(const char* at, std::size_t near = 0) const;

    // Every line, each followed by "\n" (indexes the whole text).
    std::string Joined();

private:
    int Fd = -1;                     // open while the file is being read
    std::unique_ptr<char[]> Buffer;  // what has been read, or the lines in memory
    std::size_t Capacity = 0;
    const char* Map = nullptr;  // a mapped sealed copy, in place of Buffer
    std::size_t Have = 0;       // bytes of the text at hand
    std::size_t SizeAtOpen = 0;
    bool AllRead = true;
    bool ReadFailed = false;
    bool Indexed = true;
    std::size_t Scanned = 0;           // bytes looked at for line ends
    std::vector<std::size_t> Starts{0};  // line starts; the last one is the line being scanned
    std::size_t LongestSeen = 0;
    // The lines read from the end: the text's end, then their starts from
    // the last line back; TailBase is the number given to the first of them.
    std::vector<std::size_t> TailRev;
    std::size_t TailBase = 0;
    std::size_t Renumbered = 0;
    // Of a file being read: the stretch at its end read for them, which the
    // reading from the start then skips.
    std::size_t TailRead = 0;
    std::size_t TailEnd = 0;

    std::size_t TailCount() const { return HasTail() ? TailRev.size() - 1 : 0; }
    std::size_t TailFirst() const { return TailRev.back(); }
    // Where the text's end is known for reading back, 0 when it is not.
    std::size_t EndForTail() const;
    // Bytes [from, TailFirst()) at hand for reading back; false when they
    // cannot be read.
    bool HaveBefore(std::size_t from);
    // One more line read back from the end; false at the index or the start.
    bool ReadBackOne();
    // The guess for TailBase from the lines per byte seen so far.
    std::size_t TailGuess() const;
    void Renumber(std::size_t base);
    void DropTail();
    void SkipTailStretch();
    // Joins the lines read from the end to the index once it reaches them.
    void MeetTail();

    const char* Data() const { return Map != nullptr ? Map : Buffer.get(); }
    void Close();
    bool MapSealed();
    // Reads up to `bytes` more; false when nothing more came (the end, or
    // a failure: ReadFailed).
    bool ReadMore(std::size_t bytes);
    // One read; at the end or a failure the file is closed.
    ssize_t ReadOnce(char* into, std::size_t bytes);
    // Finds line ends in what has been read, up to `limit`.
    void Scan(std::size_t limit);
    void EndLine(std::size_t next);
};
