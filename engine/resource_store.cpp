/*
 * Finds resources by linear search and writes their bytes out.
 */
#include "engine/resource_store.h"

#include "text/file_io.h"
#include "text/text_helpers.h"

bool WriteResourceTo(int fd, const TResource& res) { return WriteAll(fd, res.Bytes, res.Size); }

const TResource* FindResource(const TResourceStore& store, const TText& name) {
    // Only the sought name is raised, so stored names must already be upper case.
    const TText sought = UpperStr(name);
    for (std::size_t i = 0; i < store.Count; ++i) {
        if (sought == TText(store.Items[i]->Name)) return store.Items[i];
    }
    return nullptr;
}
