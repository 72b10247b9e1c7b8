// What the raw bytes of a settings file say about its encoding, before any
// line is read: a UTF-16 file, lines that end in CR alone, NUL bytes, a
// byte-order mark in the middle. Kept apart from the other checks so that
// it can follow the plug-in's own reading of such files.
#pragma once

#include <string>
#include <vector>

#include "lint/ini_check.h"

// Adds one finding per problem. True when the bytes cannot be read as lines
// of settings at all (UTF-16, CR line ends): the line checks would only
// report noise then.
bool diagnoseIniEncoding(const std::string& bytes, std::vector<IniFinding>& findings);
