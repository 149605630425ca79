// Resource store: the issue's content files built into the program, found by
// name with letter case ignored; it gives their bytes (writing them to files
// and showing them is the shell's, shell/resource_files.h).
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

// The issues built into the program, in the order of their shelf: the
// first is BuiltinResources, each further one a store of its own folder.
struct TIssueStores {
    const TResourceStore* const* Items;
    std::size_t Count;
};
extern const TIssueStores BuiltinIssues;

// The resource called name in any letter case, or null.
const TResource* FindResource(const TResourceStore& store, const TText& name);

// Writes all of the resource's bytes to fd, going on after short writes and
// interruptions; false when a write fails.
bool WriteResourceTo(int fd, const TResource& res);
