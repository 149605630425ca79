// Where the files the reader keeps between sessions live, after the XDG base
// directories. The environment is looked up through a procedure, so that
// tests can give one of their own.
#pragma once

#include <string>

using TEnvLookup = const char* (*)(const char* name);

// Whether the variable is set to something.
bool EnvSet(TEnvLookup env, const char* name);

// "$XDG_DIR/vesk/name" for xdgVar, or "$HOME/homeDir/vesk/name" when that
// variable is no absolute path; empty when HOME is none either.
std::string UserFile(TEnvLookup env, const char* xdgVar, const char* homeDir, const char* name);
