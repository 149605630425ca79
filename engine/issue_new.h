// A fresh issue folder written from the sample issue: the sample's files,
// its manifest with the new issue's title, number and date, and a package
// name of its own, so that the new folder checks clean at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/resource_store.h"

struct TNewIssue {
    std::string Title;      // UTF-8, every character one code page 437 has
    std::int64_t Number = 0;
    std::string Date;       // YYYY-MM-DD
};

// What is wrong with the values, or "" when they make a sound issue.
std::string NewIssueFault(const TNewIssue& values);

// The package name of the new issue: "vesk-" and its number, two digits at least.
std::string NewIssuePackageName(std::int64_t number);

// The sample's manifest made the new issue's: its title, number, date,
// package name, summary and changelog entry, and the sample's title in its
// texts replaced by the new one.
std::string NewIssueManifest(std::string_view sample, const TNewIssue& values);

// Makes the folder dir (it must not exist, or be empty) and writes the
// sample's files (sample: the store of the sample folder) into it, the
// manifest made the new issue's. Nothing outside dir is written, nothing
// in it replaced. "" on success, else what went wrong.
std::string WriteNewIssue(const std::string& dir, const TResourceStore& sample, const TNewIssue& values);

// The sample issue's files, built into the program, and the resource among
// them that lists their file names, one a line.
extern const TResourceStore SampleIssueFiles;
inline constexpr const char* SampleFileNames = "FILE-NAMES";
