/*
 * Holds the one constant descriptor and hands out a reference to it, so the pointers the factory
 * and its id check take from it hold while the module is loaded.
 */
#include "Descriptor.h"

namespace tarnix::clap
{
namespace
{
// The list has no count, so the closing nullptr must stay last.
const char* features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT,
                           CLAP_PLUGIN_FEATURE_DISTORTION,
                           CLAP_PLUGIN_FEATURE_STEREO,
                           CLAP_PLUGIN_FEATURE_MONO,
                           nullptr };

const clap_plugin_descriptor_t tarnixDescriptor = {
    CLAP_VERSION_INIT,
    "audio.kestro.tarnix",
    "Tarnix",
    "Kestro",
    "https://kestro.audio",
    "",
    "",
    TARNIX_VERSION,
    "Tape hiss, vinyl dust and vintage colour",
    features,
};
} // namespace

const clap_plugin_descriptor_t& descriptor() noexcept { return tarnixDescriptor; }
} // namespace tarnix::clap
