// The reading room's page and what it loads, as the build made them from
// web/ (web/build-page.mjs): each with its address, its tag (a hash of its
// bytes, the ETag), its type and its bytes plain and gzipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/resource_store.h"

// The page's files and their list, made at build time.
extern const TResourceStore WebPageResources;

struct TWebAsset {
    std::string Address;  // "/" for the page, "/assets/NAME.HASH.EXT" for the rest
    std::string Name;
    std::string Tag;  // quoted, as an ETag is
    std::string Type;
    const TResource* Plain = nullptr;
    const TResource* Gzip = nullptr;
};

// Reads the list ("ADDRESS NAME HASH TYPE" a line) from the store; an entry
// whose files are missing is left out.
std::vector<TWebAsset> ReadWebAssets(const TResourceStore& store);

// True when an If-None-Match header names the tag (or is "*"), so that the
// copy the browser holds is still good.
bool TagMatches(std::string_view ifNoneMatch, std::string_view tag);
