/*
 * Joins the build's list of page files to their embedded bytes, and tells whether a browser's
 * cached copy is current. The assets hold pointers to the resources, not copies of the bytes.
 */
#include "serve/web_assets.h"

#include <sstream>

std::vector<TWebAsset> ReadWebAssets(const TResourceStore& store) {
    std::vector<TWebAsset> assets;
    const TResource* list = FindResource(store, "assets");
    if (list == nullptr) return assets;
    std::istringstream in(std::string(list->Bytes, list->Size));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        TWebAsset asset;
        std::string hash;
        if (!(fields >> asset.Address >> asset.Name >> hash)) continue;
        // The type is the rest of the line, since it may contain spaces, as in "text/html;
        // charset=utf-8".
        std::getline(fields >> std::ws, asset.Type);
        asset.Tag = "\"" + hash + "\"";
        asset.Plain = FindResource(store, TText(asset.Name));
        // The gzipped twin is stored under the name with "gz" added and no dot: "page" goes with
        // "pagegz".
        asset.Gzip = FindResource(store, TText(asset.Name + "gz"));
        if (asset.Plain != nullptr && asset.Gzip != nullptr && !asset.Type.empty()) assets.push_back(asset);
    }
    return assets;
}

bool TagMatches(std::string_view ifNoneMatch, std::string_view tag) {
    for (std::size_t at = 0; at < ifNoneMatch.size();) {
        std::size_t end = ifNoneMatch.find(',', at);
        if (end == std::string_view::npos) end = ifNoneMatch.size();
        std::string_view item = ifNoneMatch.substr(at, end - at);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        // A weak tag matches too: the bytes behind a tag never change.
        if (item.starts_with("W/")) item.remove_prefix(2);
        if (item == "*" || item == tag) return true;
        // Steps over the comma; after the last item this passes the end and stops the loop.
        at = end + 1;
    }
    return false;
}
