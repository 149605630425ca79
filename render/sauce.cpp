// Reads the description record of an art file from the file's bytes. Every
// offset is checked against the bytes there are: a record may be cut short,
// lie about sizes or hold junk, and the art before it must still show.
#include "render/sauce.h"

#include <algorithm>

namespace {

constexpr std::string_view Magic = "SAUCE";
constexpr std::string_view CommentMagic = "COMNT";
constexpr char EndOfText = 26;

// A text field: up to its first NUL, trailing blanks removed.
std::string Field(std::string_view rec, std::size_t at, std::size_t len) {
    std::string_view f = rec.substr(at, len);
    f = f.substr(0, f.find('\0'));
    while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
    return std::string(f);
}

std::uint16_t Word(std::string_view rec, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(rec[at]) | static_cast<unsigned char>(rec[at + 1])
                                                                                << 8);
}

std::uint32_t Long(std::string_view rec, std::size_t at) {
    return static_cast<std::uint32_t>(Word(rec, at)) | static_cast<std::uint32_t>(Word(rec, at + 2)) << 16;
}

// The art ends at the first 26 before end, or at end.
std::size_t ArtEnd(std::string_view file, std::size_t end) {
    const std::size_t eot = file.substr(0, end).find(EndOfText);
    return eot == std::string_view::npos ? end : eot;
}

void Note(TSauce& s, const char* problem) {
    if (s.Problem.empty()) s.Problem = problem;
}

void ReadFields(TSauce& s, std::string_view rec) {
    s.Version = std::string(rec.substr(5, 2));
    s.Title = Field(rec, 7, 35);
    s.Author = Field(rec, 42, 20);
    s.Group = Field(rec, 62, 20);
    s.Date = Field(rec, 82, 8);
    s.FileSize = Long(rec, 90);
    s.DataType = static_cast<std::uint8_t>(rec[94]);
    s.FileType = static_cast<std::uint8_t>(rec[95]);
    for (int i = 0; i < 4; ++i) s.TInfo[i] = Word(rec, 96 + 2 * i);
    s.Flags = static_cast<std::uint8_t>(rec[105]);
    s.FontName = Field(rec, 106, 22);
}

// The comment lines before the record at recStart; where the art ends.
std::size_t ReadComments(TSauce& s, std::string_view file, std::size_t recStart, std::uint8_t count) {
    if (count == 0) return recStart;
    const std::size_t block = CommentMagic.size() + SauceCommentSize * count;
    if (block > recStart || file.substr(recStart - block, CommentMagic.size()) != CommentMagic) {
        Note(s, "comment block missing");
        return recStart;
    }
    for (std::size_t i = 0; i < count; ++i)
        s.Comments.push_back(
            Field(file, recStart - block + CommentMagic.size() + SauceCommentSize * i, SauceCommentSize));
    return recStart - block;
}

}  // namespace

std::uint16_t TSauce::Width() const {
    if (!Present() || DataType != SauceDataCharacter || TInfo[0] > SauceWidthMax) return 0;
    return TInfo[0];
}

std::uint16_t TSauce::Lines() const {
    if (!Present() || DataType != SauceDataCharacter) return 0;
    return TInfo[1];
}

std::string TSauce::DateText() const {
    const bool digits =
        Date.size() == 8 && std::all_of(Date.begin(), Date.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return Date;
    return Date.substr(0, 4) + "-" + Date.substr(4, 2) + "-" + Date.substr(6, 2);
}

TSauce ReadSauce(std::string_view file) {
    TSauce s;
    if (file.size() >= SauceSize && file.substr(file.size() - SauceSize, Magic.size()) == Magic) {
        const std::size_t recStart = file.size() - SauceSize;
        const std::string_view rec = file.substr(recStart);
        s.State = TSauceState::Read;
        ReadFields(s, rec);
        if (s.Version != "00") Note(s, "unknown record version");
        const std::size_t end = ReadComments(s, file, recStart, static_cast<std::uint8_t>(rec[104]));
        s.DataSize = ArtEnd(file, end);
        s.BodySize = end;
        if (s.DataType == SauceDataCharacter && s.TInfo[0] > SauceWidthMax) Note(s, "width out of range");
        // Binary art may hold 26s: its size is the whole body's, without the 26 that ends it.
        if (s.FileSize != s.DataSize && s.FileSize + 1 != s.BodySize) Note(s, "file size does not match");
        return s;
    }
    // A record that starts within the last 128 bytes but does not reach the
    // end has been cut short.
    const std::size_t tailStart = file.size() > SauceSize ? file.size() - SauceSize : 0;
    const std::size_t cut = file.substr(tailStart).rfind(std::string(1, EndOfText) + std::string(Magic));
    if (cut != std::string_view::npos) {
        s.State = TSauceState::Damaged;
        s.Problem = "record cut short";
        s.DataSize = ArtEnd(file, tailStart + cut);
        s.BodySize = tailStart + cut;
        return s;
    }
    s.DataSize = ArtEnd(file, file.size());
    s.BodySize = file.size();
    return s;
}

std::string_view SauceBinaryData(std::string_view file, const TSauce& sauce) {
    std::string_view body = file.substr(0, std::min(sauce.BodySize, file.size()));
    if (sauce.State == TSauceState::Read && !body.empty() && body.back() == EndOfText) body.remove_suffix(1);
    return body;
}
