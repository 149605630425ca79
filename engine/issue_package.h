// The files that make an issue a Debian package, filled from its manifest:
// the man page (from a template page written for issue 01), the changelog
// and the package's fields for CMake and CPack.
#pragma once

#include <string>
#include <string_view>

#include "engine/issue_manifest.h"

// "December 2026" for the date "2026-12-22".
std::string MonthYear(const std::string& date);

// The template man page with its title line, its NAME line and the
// program's name in its ".B" lines (those that name the program alone or
// with its switches) taken from the issue's package.
std::string IssueManPage(std::string_view manPage, const TIssue& issue);

// The package's Debian changelog: one entry, the version, the changes, the
// maintainer and the issue's date.
std::string IssueChangelog(const TIssue& issue);

// set() commands for VESK_PACKAGE_NAME, _VERSION, _MAINTAINER, _SUMMARY,
// _DESCRIPTION and _HOMEPAGE. The manifest reader lets no quote, backslash
// or "$" into these values, so they go between quotes as they are.
std::string IssuePackageCMake(const TIssue& issue);
