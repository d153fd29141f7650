/*
 * Fills CLAP's params table with functions that forward to TarnixClapPlugin, which does the
 * lookups and conversions. Pointers that become references are tested here first; text buffers and
 * event lists are passed on as the host gave them.
 */
#include "Extensions.h"
#include "TarnixClapPlugin.h"

namespace tarnix::clap
{
namespace
{
uint32_t count (const clap_plugin_t* p)
{
    return TarnixClapPlugin::from (p)->parameterCount();
}

bool getInfo (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
{
    return info != nullptr && TarnixClapPlugin::from (p)->parameterInfo (index, *info);
}

bool getValue (const clap_plugin_t* p, clap_id id, double* value)
{
    // && stops at a null pointer, so the host gets false and nothing is written.
    return value != nullptr && TarnixClapPlugin::from (p)->parameterValue (id, *value);
}

bool valueToText (const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size)
{
    return TarnixClapPlugin::from (p)->valueToText (id, value, display, size);
}

bool textToValue (const clap_plugin_t* p, clap_id id, const char* display, double* value)
{
    return value != nullptr && TarnixClapPlugin::from (p)->textToValue (id, display, *value);
}

void flush (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
{
    TarnixClapPlugin::from (p)->flush (in, out);
}

// Filled by position: the order must follow clap_plugin_params_t.
const clap_plugin_params_t params = { count, getInfo, getValue, valueToText, textToValue, flush };
} // namespace

const clap_plugin_params_t& paramsExtension() noexcept { return params; }
} // namespace tarnix::clap
