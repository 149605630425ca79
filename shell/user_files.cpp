/*
 * Builds paths for the reader's files from environment variables and only joins text: no directory
 * is created or checked here.
 */
#include "shell/user_files.h"

namespace {

bool Absolute(const char* path) { return path != nullptr && path[0] == '/'; }

}  // namespace

bool EnvSet(TEnvLookup env, const char* name) {
    const char* value = env(name);
    return value != nullptr && *value != '\0';
}

std::string UserFile(TEnvLookup env, const char* xdgVar, const char* homeDir, const char* name) {
    const std::string tail = std::string("/vesk/") + name;
    const char* xdg = env(xdgVar);
    // A relative or empty value counts as unset, so HOME is tried next.
    if (Absolute(xdg)) return xdg + tail;
    const char* home = env("HOME");
    if (Absolute(home)) return std::string(home) + "/" + homeDir + tail;
    return {};
}
