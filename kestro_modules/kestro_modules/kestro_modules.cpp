#include "kestro_modules.h"

#include "kestro_utils/PluginWindow.cpp"
#include "kestro_utils/ImagePreloader.cpp"
#include "kestro_gui/PaintCache.cpp"
#include "kestro_gui/CustomDialLabel.cpp"
#include "kestro_gui/ImageFader.cpp"
#include "kestro_gui/ImageButton.cpp"
#include "kestro_gui/VUMeter.cpp"
