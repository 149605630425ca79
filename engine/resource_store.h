// Resource store: the content files built into the program, found by
// name with letter case ignored and copied into files for use.
#pragma once

#include <cstddef>

#include "text/text_value.h"

struct TResource {
    const char* Name;  // upper case, as the issue stores it
    const char* Bytes;
    std::size_t Size;
};

struct TResourceStore {
    const TResource* const* Items;
    std::size_t Count;
};

// Every file of the issue folder, and the player library as BASSMODL.
extern const TResourceStore BuiltinResources;

// The resource called name in any letter case, or null.
const TResource* FindResource(const TResourceStore& store, const TText& name);

// Writes all of the resource's bytes to fd, going on after short writes and
// interruptions; false when a write fails.
bool WriteResourceTo(int fd, const TResource& res);

// Copies the resource byte for byte into the file at path, replacing what
// was there. A missing resource or a file that cannot be created or written
// ends the program (FatalError). The file is made with mode 0600 and never
// through a symbolic link. Without a store, the store (shell/issue.h).
void WriteResource(const TResourceStore& store, const TText& name, const TText& path);
void WriteResource(const TText& name, const TText& path);

// Shows an ANSI resource on a cleared screen at ArtSpeed, through the file
// "tmp.ans" in the private working directory, which is deleted afterwards.
void ShowResource(const TResourceStore& store, const TText& name);
void ShowResource(const TText& name);
