// The resources written to files and shown: a missing resource or
// a file that cannot be written ends the program.
#pragma once

#include <cstdint>

#include "engine/resource_store.h"
#include "term/terminal.h"
#include "text/sealed_copies.h"
#include "text/text_value.h"

// Copies the resource byte for byte into the file at path, replacing what
// was there, and keeps its sealed copy in copies. A missing resource or a
// file that cannot be created or written ends the program (FatalError). The
// file is made with mode 0600 and never through a symbolic link.
void WriteResource(TSealedCopies& copies, const TResourceStore& store, const TText& name, const TText& path);

// Shows the ANSI file at path, one the program wrote, from its sealed copy
// in copies (ShowAnsiFile).
void ShowWrittenFile(TTerminal& t, const TSealedCopies& copies, const TText& path, std::int32_t speed);

// Shows an ANSI resource on a cleared screen at speed, through the file
// "tmp.ans" in the private working directory, which is deleted afterwards.
void ShowResource(TTerminal& t, TSealedCopies& copies, const TResourceStore& store, const TText& name,
                  std::int32_t speed);
