#include "tests/support/issue_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

const TIssue& SourceIssue(const std::string& name) {
    static std::map<std::string, TIssue> read;
    if (auto it = read.find(name); it != read.end()) return it->second;
    const std::string path = std::string(VESK_SOURCE_DIR) + "/issues/" + name + "/" + ManifestFileName;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    TManifestResult r = ParseManifest(text.str(), path);
    if (!in || !r.Faults.empty()) {
        std::fprintf(stderr, "%s cannot be used:\n", path.c_str());
        for (const TIssueFault& f : r.Faults) std::fprintf(stderr, "  %s\n", FaultText(f).c_str());
        std::abort();
    }
    return read.emplace(name, std::move(r.Issue)).first->second;
}

const TContentMenu& SourceMenu(const std::string& issue, std::string_view id) {
    for (const TContentMenu& m : SourceIssue(issue).Menus)
        if (m.Id == id) return m;
    std::fprintf(stderr, "issues/%s has no menu %.*s\n", issue.c_str(), static_cast<int>(id.size()), id.data());
    std::abort();
}

std::vector<std::string> MenuTexts(const TContentMenu& menu) {
    std::vector<std::string> texts;
    for (const TContentEntry& e : menu.Entries) texts.push_back(e.Text.Str());
    texts.push_back(menu.BackText.Str());
    return texts;
}
