// The proof sheet's page, index.html: every picture as a thumbnail linking
// to its full size, grouped by menu and page, with the checker's faults
// beside them, each linked to the picture of the page it concerns.
#pragma once

#include <string>
#include <vector>

#include "engine/issue_manifest.h"
#include "proof/proof_pages.h"

// The index of the picture a fault concerns: the first that shows its file
// and, for a line of a text, the page on which that line stands; for a line
// of the manifest, the first picture that shows its value; -1 for none.
int PictureOfFault(const std::vector<TProofImage>& images, const TIssueFault& fault);

// The page; dir is the folder as given, for the faults' paths, and title
// heads the page. Every text in it is escaped.
std::string ProofSheetHtml(const std::string& dir, const std::string& title, const std::vector<TProofImage>& images,
                           const std::vector<TIssueFault>& faults);
