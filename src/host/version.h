// The plug-in's version text, as the banner, the ready line, the status file
// and the state string show it.
#pragma once

constexpr const char kSkyvetteVersion[] = "Skyvette 0.1.0+20261018.0432";
