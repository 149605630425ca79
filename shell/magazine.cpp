/*
 * Adds ArtSuffix only for screens that have an ASCII variant.
 */
#include "shell/magazine.h"

TText TMagazine::ScreenName(const std::string& screen) const {
    return HasAsciiVariant(Issue, screen) ? TText(screen) + ArtSuffix : TText(screen);
}
