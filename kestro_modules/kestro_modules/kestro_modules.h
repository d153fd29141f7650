/*******************************************************************************
 BEGIN_JUCE_MODULE_DECLARATION

  ID:                 kestro_modules
  vendor:             kestro
  version:            1.0.0
  name:               Kestro widget kit and GUI utilities
  description:        Bitmap faders, buttons and meters, window sizing helpers and an image preloader.
  license:            Proprietary
  minimumCppStandard: 17
  dependencies:       juce_gui_basics

 END_JUCE_MODULE_DECLARATION
*******************************************************************************/

#pragma once
#define KESTRO_MODULES_H_INCLUDED

#include <juce_gui_basics/juce_gui_basics.h>

#include "kestro_utils/PluginWindow.h"
#include "kestro_utils/ImagePreloader.h"
#include "kestro_gui/OpaqueStretch.h"
#include "kestro_gui/PaintCache.h"
#include "kestro_gui/CustomDialLabel.h"
#include "kestro_gui/ImageFader.h"
#include "kestro_gui/ImageButton.h"
#include "kestro_gui/VUMeter.h"
