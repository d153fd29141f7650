/*
 * Puts EditorUi behind the C interface of an LV2 UI. The exported lv2ui_descriptor hands out one
 * descriptor, whose instantiate checks the plug-in's URI, gathers the host's features and creates
 * an EditorUi. The raw pointer it returns is the handle that the later calls cast back, until
 * cleanup deletes it. Idle and resize calls arrive through the two interfaces that extensionData
 * finds by URI.
 */
#include "EditorUi.h"

#include "Lv2Ports.h"

#include <cstring>

namespace tarnix::lv2
{
namespace
{
const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    // The array ends at a null pointer. A null array gives nullptr, just as an absent feature
    // does, so callers treat both as "not offered".
    for (auto f = features; f != nullptr && *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;

    return nullptr;
}

LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                          LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    if (pluginUri == nullptr || std::strcmp (pluginUri, tarnix::lv2::pluginUri) != 0 || widget == nullptr)
        return nullptr;

    EditorUi::Host host;
    host.write = write;
    host.controller = controller;
    host.resize = static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize));
    host.touch = static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch));
    host.map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));

    // Only embedded: without a parent window there is nowhere to show the editor.
    auto* parent = const_cast<void*> (featureData (features, LV2_UI__parent));

    try
    {
        auto ui = EditorUi::create (host, parent);

        if (ui == nullptr)
            return nullptr;

        *widget = ui->widget();
        // The widget had to be read while ui still held the editor. From here the host owns it and
        // gives it back through cleanup.
        return ui.release();
    }
    catch (...)
    {
        // Nothing may cross the host's C call.
        return nullptr;
    }
}

void cleanup (LV2UI_Handle handle)
{
    delete static_cast<EditorUi*> (handle);
}

void portEvent (LV2UI_Handle handle, uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
    static_cast<EditorUi*> (handle)->portEvent (port, bufferSize, format, buffer);
}

int idle (LV2UI_Handle handle)
{
    return static_cast<EditorUi*> (handle)->idle();
}

// As an interface the host passes the UI's handle, not this struct's.
int resize (LV2UI_Feature_Handle handle, int width, int height)
{
    return static_cast<EditorUi*> (handle)->resize (width, height);
}

const LV2UI_Idle_Interface idleInterface { idle };
const LV2UI_Resize resizeInterface { nullptr, resize };

const void* extensionData (const char* uri)
{
    if (uri == nullptr)
        return nullptr;

    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;

    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resizeInterface;

    return nullptr;
}

const LV2UI_Descriptor descriptor { uiUri, instantiate, cleanup, portEvent, extensionData };
} // namespace
} // namespace tarnix::lv2

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    // There is one UI, at index 0; nullptr for any other index ends the host's enumeration.
    return index == 0 ? &tarnix::lv2::descriptor : nullptr;
}
