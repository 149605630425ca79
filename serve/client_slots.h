// How many sessions one client address may hold at once when readers come
// in over SSH, each session a process of its own: every session holds one
// of the address's places (a locked file) for as long as it lives, so the
// count holds after the handshake and ends with the process, however it
// ends.
#pragma once

#include <string>

// The client's address from the value of SSH_CONNECTION ("ADDR PORT ADDR
// PORT"); empty when there is none or it holds anything but the digits,
// letters, dots and colons of an IPv4 or IPv6 address.
std::string SshClientAddress(const char* connection);

struct TClientSlot {
    bool Taken = false;
    std::string Why;   // when not taken: in words for the reader
    int Fd = -1;       // the held lock; kept open (close-on-exec) for the process's life
    std::string Path;  // the place's file, which its holder removes at its end
};

// Takes one of perAddress places for address in the folder dir (made
// 0700 when missing; one of another user, or not a folder, is refused).
// A holder removes the file before it lets go of the lock, so a lock won
// on a file no longer at its name is no place, and the next is tried.
TClientSlot TakeClientSlot(const std::string& dir, const std::string& address, int perAddress);

// The folder the places of this user's sessions live in: under base (as a
// rule $TMPDIR or /tmp), named after the user id.
std::string ClientSlotDir(const std::string& base);
