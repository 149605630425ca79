// Zips made in memory for the tests and the bench, with libarchive's writer.
#pragma once

#include <string>
#include <utility>
#include <vector>

// name, bytes; a name ending in "/" is a folder.
using TZipMembers = std::vector<std::pair<std::string, std::string>>;

std::string MakeZip(const TZipMembers& members);
