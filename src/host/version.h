// The plug-in's version text, as the banner, the ready line, the status file
// and the state string show it: "Skyvette <VERSION>+<commit>", made by the
// build from the VERSION file and the commit it was built from.
#pragma once

#include "build_version.h"

constexpr const char kSkyvetteVersion[] = SKYVETTE_VERSION_TEXT;
