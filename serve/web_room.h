// The web reading room: "vesk --web [ADDR:]PORT" serves the magazine to
// browsers. GET / is the page (terminal, font and music player built in),
// GET /tracks/N the issue's N-th module as stored, and a WebSocket at /ws
// joins the reader to a vesk process of their own on a pseudo-terminal.
#pragma once

#include <string>
#include <vector>

#include "engine/resource_store.h"
#include "serve/web_options.h"

// Runs the room until SIGINT, SIGTERM or SIGHUP; returns the exit status
// (2 for a bad switch, 1 when the address cannot be taken). tracks: the
// issue's modules in the track menu's order (null for one not stored);
// issueSwitches: what every session is started with to show the same issue
// source as the room (none for the issues built in).
int WebRoomMain(int argc, char** argv, std::vector<const TResource*> tracks,
                const std::vector<std::string>& issueSwitches);
