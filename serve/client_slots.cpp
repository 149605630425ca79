/*
 * Finds the client's address and claims one of its numbered lock files. SshClientAddress limits
 * the address to characters that can go into a file name, ClientSlotDir names the folder, and
 * TakeClientSlot checks that folder before it tries the files one by one. The lock lasts as long
 * as the descriptor in the returned slot stays open.
 */
#include "serve/client_slots.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool AddressChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.' || c == ':';
}

// The folder is this user's own and nobody else's: made when missing, and
// refused when it is anything else (a link, another user's folder).
bool OwnFolder(const std::string& dir, std::string& why) {
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        why = dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link is refused even when it leads to a
    // private folder.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0) {
        why = dir + " is not a private folder of this user";
        return false;
    }
    return true;
}

// The file open at fd is the one at path, not one its holder removed
// while this process was opening it.
bool StillAtItsName(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return fstat(fd, &open) == 0 && stat(path.c_str(), &named) == 0 && open.st_ino == named.st_ino &&
           open.st_dev == named.st_dev;
}

}  // namespace

std::string SshClientAddress(const char* connection) {
    if (connection == nullptr) return {};
    std::string address(connection, std::strcspn(connection, " "));
    // One character outside the set empties the whole address; a slash could otherwise steer the
    // file path in TakeClientSlot elsewhere.
    for (const char c : address)
        if (!AddressChar(c)) return {};
    return address;
}

std::string ClientSlotDir(const std::string& base) {
    return base + (base.ends_with("/") ? "" : "/") + "vesk-clients." + std::to_string(geteuid());
}

TClientSlot TakeClientSlot(const std::string& dir, const std::string& address, int perAddress) {
    TClientSlot slot;
    if (!OwnFolder(dir, slot.Why)) return slot;
    // With perAddress 2 the files tried end in ".1" and ".2".
    for (int n = 1; n <= perAddress; ++n) {
        const std::string path = dir + "/" + address + "." + std::to_string(n);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            slot.Why = path + ": " + std::strerror(errno);
            return slot;
        }
        // LOCK_NB makes a held place fail at once, so the loop moves on instead of waiting.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && StillAtItsName(fd, path)) {
            slot.Taken = true;
            slot.Fd = fd;
            slot.Path = path;
            return slot;
        }
        close(fd);
    }
    slot.Why = "Your address has " + std::to_string(perAddress) + (perAddress == 1 ? " session" : " sessions") +
               " open already, as many as one may; close one first.";
    return slot;
}
