// One web reader: a WebSocket carrying a terminal's bytes both ways and its
// control messages, joined to a vesk process of its own on a pseudo-terminal
// of its own, in a private directory that goes with the session.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/resource_store.h"
#include "serve/count_slot.h"
#include "serve/web_options.h"

class TWebSession;

// What the web room counts and every connection and session shares. The
// event loop comes last, so that it goes first: the handlers it still holds
// release their sessions while the counts are there.
struct TWebRoomState {
    TWebOptions Options;
    std::vector<const TResource*> Tracks;  // the modules, served at /tracks/N
    std::string ProgramName = "vesk";  // the sessions' argv[0], the room's own
    // Every session's switches: UTF-8 out (the page's terminal), no saving,
    // the music played by the page, then the room's issue source.
    std::vector<std::string> SessionSwitches = {"--utf8", "--no-save", "--music-cues"};
    std::string SessionBase;           // the private directories go under it ($TMPDIR or /tmp)
    std::string Identity;              // the room's process, as its sessions' directories name it
    int Connections = 0;
    std::map<std::string, int> ConnectionsFrom;
    int Waiting = 0;  // connections waiting for a request's header
    std::map<std::string, int> WaitingFrom;
    int Sessions = 0;
    std::map<std::string, int> SessionsFrom;
    std::set<TWebSession*> Live;
    boost::asio::io_context Io{1};

    bool SessionsFull(const std::string& key) const;
};

// A reader as the room knows them: the address to name them by and the
// key they are counted under (see AddressKey).
struct TReader {
    std::string Address;
    std::string Key;
};

// A text frame from the page: {"cols":C,"rows":R} sets the window size.
struct TControlMessage {
    std::optional<int> Cols;
    std::optional<int> Rows;
};

// Reads a control message: a JSON object whose members "cols" and "rows",
// when present, are whole numbers; other members are passed over. False for
// anything that is not such an object.
bool ParseControlMessage(std::string_view json, TControlMessage& message);

// Takes over an upgraded connection: accepts the WebSocket, starts the
// session's process and runs until either side ends. When the room is full
// the WebSocket is accepted only to be closed with "full, try later".
void StartWebSession(TWebRoomState& room, boost::beast::tcp_stream stream,
                     boost::beast::http::request<boost::beast::http::empty_body> request, TReader reader);

// Who this process is, in a form that outlives no restart and no reuse of
// its process id: "PID START" (its start time in clock ticks since boot).
std::string ProcessIdentity(pid_t pid);

// Removes the session directories under base that a room which is gone
// left behind (killed before it could remove them): only directories of
// this user that carry a room's mark, and only when that room no longer
// runs. Returns how many went.
int RemoveStaleSessionDirs(const std::string& base);

// Ends every session now (the room is stopping): their processes are hung up,
// killed when they linger, waited for, and their directories removed.
void EndAllWebSessions(TWebRoomState& room);
