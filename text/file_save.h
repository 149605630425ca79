// Saving a text to a file the reader names, so that a failure or a kill at
// any moment leaves the old file whole or the new one whole, never a cut or
// emptied file, and no temporary beside it.
#pragma once

#include <string>

// Writes data to the file at path (relative to the current directory),
// creating it or replacing what is there. A file replaced keeps its mode,
// and its owner and group as far as the process may set them; one with more
// than one hard link is rewritten in place, so that every link sees the new
// text, after a copy of its old text that is put back if the rewrite fails.
// The new text is written to an unnamed file (or, where the file system has
// none, a hidden one beside the target) and moved into place only once all
// of it is on disk. False on failure, with errno telling why.
bool SaveFile(const std::string& path, const std::string& data);
