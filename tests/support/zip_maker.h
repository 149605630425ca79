// Zips made in memory for the tests and the bench, with libarchive's writer.
#pragma once

#include <string>
#include <utility>
#include <vector>

// name, bytes; a name ending in "/" is a folder.
using TZipMembers = std::vector<std::pair<std::string, std::string>>;

std::string MakeZip(const TZipMembers& members);

// The same in another of libarchive's formats ("7zip", "ustar", ...),
// through a compression filter ("gzip", "xz", ...) when one is named.
std::string MakeArchive(const char* format, const TZipMembers& members, const char* filter = nullptr);
