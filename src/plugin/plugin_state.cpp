#include "plugin/plugin_state.h"

PluginState g_plugin;
CallState g_call;
Decoder g_decoder = {&g_call};
