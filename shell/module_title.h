// The title a tracker module stores in its header (MOD, S3M, XM, IT and
// its MPTM form, MTM), for the track line of a module from outside the
// issue; empty where the format or the title is not there.
#pragma once

#include <string>
#include <string_view>

std::string ModuleTitle(std::string_view bytes);
