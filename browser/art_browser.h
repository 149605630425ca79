// The art browser that file, folder and zip arguments open instead of the
// magazine: the pack's description (its FILE_ID.DIZ), a line for each thing
// that could not be read, and a lightbar list of its files with title,
// artist, group and size in rows. Enter draws a piece, Escape leaves.
#pragma once

#include <string>
#include <vector>

#include "render/art_pack.h"
#include "shell/magazine.h"
#include "text/text_value.h"

// The list row of an entry: name, title, artist, group, rows, in columns.
TText BrowserRow(const TArtEntry& entry);

// The arguments of the command line that name a file or folder; switches
// (arguments that start with "-", and "help") are never taken for one.
std::vector<std::string> PackArguments(int argc, char** argv);

// What an argument after "--issue DIR" is, up to the next switch: one more
// folder of a shelf, or an existing file, which is art to browse there as
// anywhere else. A path that names nothing counts as a folder, so that a
// mistyped one is reported rather than passed over.
enum class TIssueArgument { Switch, Folder, ArtFile };
TIssueArgument IssueArgumentKind(const std::string& arg);

// Runs the browser over the pack until Escape.
void RunArtBrowser(TMagazine& m, const std::vector<std::string>& args);
