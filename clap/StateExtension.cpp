#include "Extensions.h"
#include "TarnixClapPlugin.h"

namespace tarnix::clap
{
namespace
{
// The processor's own state bytes, the same the VST3 and LV2 save.
bool save (const clap_plugin_t* p, const clap_ostream_t* stream)
{
    return stream != nullptr && TarnixClapPlugin::from (p)->saveState (*stream);
}

bool load (const clap_plugin_t* p, const clap_istream_t* stream)
{
    return stream != nullptr && TarnixClapPlugin::from (p)->loadState (*stream);
}

const clap_plugin_state_t state = { save, load };
} // namespace

const clap_plugin_state_t& stateExtension() noexcept { return state; }
} // namespace tarnix::clap
