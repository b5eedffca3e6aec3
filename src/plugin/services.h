// The plug-in's copy of the host's service table, made by Prepare.
#pragma once

#include <acereader/plugin.h>

extern HostServices g_host;
