// What the bytes of a settings file say about its encoding, before any
// line is read: a UTF-16 file without its byte-order mark, lines that end in
// CR alone, NUL bytes, a byte-order mark in the middle. Kept apart from the other checks so that
// it can follow the plug-in's own reading of such files.
#pragma once

#include <string>
#include <vector>

#include "lint/ini_check.h"

// The file's text as the plug-in reads it: a UTF-16 file with its
// byte-order mark turned into UTF-8, any other file as it is.
std::string iniTextOf(const std::string& bytes);

// Adds one finding per problem of the text iniTextOf gives. True when it
// cannot be read as lines of settings at all (UTF-16 without its mark, CR
// line ends): the line checks would only report noise then.
bool diagnoseIniEncoding(const std::string& text, std::vector<IniFinding>& findings);
