/*
 * Puts the page together as one string in a single pass over the faults and a second over the
 * pictures. The faults go first, because each is matched to a picture and the figures need to know
 * which of them are marked faulty. Links and figures meet through Anchor, which both passes call
 * with the picture's index.
 */
#include "proof/proof_sheet.h"

#include <algorithm>

#include "proof/cell_picture.h"

namespace {

// Works character by character on the input, so the "&" of an entity it has just added is not
// escaped again. Both quote marks are covered, which lets the result stand inside attributes as
// well as in text.
std::string Escaped(const std::string& s) {
    std::string out;
    for (const char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Index 0 becomes "p1". The ids of the figures and the links of the faults must both come from
// here to match.
std::string Anchor(std::size_t index) { return "p" + std::to_string(index + 1); }

bool Shows(const TProofImage& image, const std::string& file) {
    return std::find(image.Sources.begin(), image.Sources.end(), file) != image.Sources.end();
}

constexpr const char* Style = R"(<style>
body { margin: 0; background: #202020; color: #dddddd; font: 14px sans-serif; display: flex; }
main { flex: 1; padding: 1em; }
aside { width: 36em; padding: 1em; background: #2a2a2a; position: sticky; top: 0; height: 100vh;
        overflow-y: auto; box-sizing: border-box; }
h1 { font-size: 1.4em; margin: 0 0 .5em; }
h2 { font-size: 1.1em; border-bottom: 1px solid #555; margin: 1.5em 0 .5em; }
figure { display: inline-block; margin: 0 1em 1em 0; vertical-align: top; width: 320px; }
figure img { width: 320px; height: 200px; border: 2px solid #444; display: block; }
figure.faulty img { border-color: #ff5555; }
figure:target img { border-color: #ffff55; }
figcaption { margin-top: .3em; word-wrap: break-word; }
ol { padding-left: 1.5em; } li { margin-bottom: .4em; font-family: monospace; word-wrap: break-word; }
a { color: #55ffff; }
</style>
)";

}  // namespace

int PictureOfFault(const std::vector<TProofImage>& images, const TIssueFault& fault) {
    if (fault.File == ManifestFileName) {
        for (std::size_t i = 0; fault.Line > 0 && i < images.size(); ++i) {
            const std::vector<std::size_t>& lines = images[i].ManifestLines;
            if (std::find(lines.begin(), lines.end(), fault.Line) != lines.end()) return static_cast<int>(i);
        }
        return -1;
    }
    int first = -1;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const TProofImage& image = images[i];
        if (!Shows(image, fault.File)) continue;
        if (first < 0) first = static_cast<int>(i);
        if (fault.Line > 0 && image.FirstLine > 0 && fault.Line >= image.FirstLine && fault.Line <= image.LastLine)
            return static_cast<int>(i);
    }
    return first;
}

std::string ProofSheetHtml(const std::string& dir, const std::string& title, const std::vector<TProofImage>& images,
                           const std::vector<TIssueFault>& faults) {
    std::vector<bool> faulty(images.size(), false);
    std::string list;
    for (const TIssueFault& f : faults) {
        const int at = PictureOfFault(images, f);
        const std::string line = Escaped(FaultLine(dir, f));
        // A fault without a picture is still listed, just without a link.
        if (at < 0) {
            list += "<li>" + line + "</li>\n";
            continue;
        }
        faulty[static_cast<std::size_t>(at)] = true;
        list += "<li><a href=\"#" + Anchor(static_cast<std::size_t>(at)) + "\">" + line + "</a></li>\n";
    }
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Proof sheet: " + Escaped(title) +
        "</title>\n" + Style + "</head>\n<body>\n<main>\n<h1>" + Escaped(title) + "</h1>\n<p>" +
        std::to_string(images.size()) + " pictures of " + Escaped(dir) +
        ", 80 x 25 cells of 8 x 16 pixels each; screens show blinking cells with the glyph on, "
        "text pages the bright backgrounds the viewer gives them.</p>\n";
    std::string group;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const TProofImage& image = images[i];
        // A heading is written when the group changes, so pictures of one group must stand
        // together or its heading appears twice. The test for index 0 gives the first picture a
        // heading even if its group is an empty string.
        if (i == 0 || image.Group != group) {
            group = image.Group;
            html += "<h2>" + Escaped(group) + "</h2>\n";
        }
        const std::string file = Escaped(image.File);
        html += "<figure id=\"" + Anchor(i) + "\"" + (faulty[i] ? " class=\"faulty\"" : "") + "><a href=\"" + file +
                "\"><img src=\"" + file + "\" alt=\"" + Escaped(image.Title) + "\" width=\"" +
                std::to_string(PictureWidth / 2) + "\" height=\"" + std::to_string(PictureHeight / 2) +
                "\" loading=\"lazy\"></a><figcaption>" + Escaped(image.Title) + "</figcaption></figure>\n";
    }
    html += "</main>\n<aside>\n<h2>" +
            (faults.empty()       ? std::string("No faults")
             : faults.size() == 1 ? std::string("1 fault")
                                  : std::to_string(faults.size()) + " faults") +
            "</h2>\n<ol>\n" + list + "</ol>\n</aside>\n</body>\n</html>\n";
    return html;
}
