#include "kestro_modules.h"

#include "kestro_utils/PluginWindow.cpp"
