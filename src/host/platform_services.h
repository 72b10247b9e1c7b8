// The platform services table lives in the base layer (base/platform_services.h)
// so that every folder can take it; this name stays for the host's own files.
#pragma once

#include "base/platform_services.h"
