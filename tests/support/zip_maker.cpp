#include "tests/support/zip_maker.h"

#include <archive.h>
#include <archive_entry.h>

namespace {

la_ssize_t Collect(archive*, void* data, const void* buf, size_t len) {
    static_cast<std::string*>(data)->append(static_cast<const char*>(buf), len);
    return static_cast<la_ssize_t>(len);
}

}  // namespace

std::string MakeZip(const TZipMembers& members) { return MakeArchive("zip", members); }

std::string MakeArchive(const char* format, const TZipMembers& members, const char* filter) {
    std::string out;
    archive* a = archive_write_new();
    archive_write_set_format_by_name(a, format);
    if (filter != nullptr) archive_write_add_filter_by_name(a, filter);
    archive_write_set_bytes_in_last_block(a, 1);
    archive_write_open(a, &out, nullptr, Collect, nullptr);
    for (const auto& [name, bytes] : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        const bool folder = !name.empty() && name.back() == '/';
        archive_entry_set_filetype(e, folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(e, folder ? 0755 : 0644);
        archive_entry_set_size(e, folder ? 0 : static_cast<la_int64_t>(bytes.size()));
        archive_write_header(a, e);
        if (!folder) archive_write_data(a, bytes.data(), bytes.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return out;
}
