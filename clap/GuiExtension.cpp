/*
 * Fills CLAP's gui table, and outside Windows its timer table, with functions that forward to the
 * plug-in's EditorView. TarnixClapPlugin creates and destroys the editor; the calls that work on
 * an open one fetch the view afresh each time and keep no pointer to it. Host pointers are tested
 * before they are turned into references, and a failed test gives the host false.
 */
#include "Extensions.h"
#include "TarnixClapPlugin.h"

namespace tarnix::clap
{
namespace
{
// Every call is [main-thread]; TarnixClapPlugin::editorView checks that and
// gives nullptr before create.
bool isApiSupported (const clap_plugin_t* p, const char* api, bool isFloating)
{
    return TarnixClapPlugin::from (p)->onMainThread() && EditorView::isApiSupported (api, isFloating);
}

bool preferredApi (const clap_plugin_t*, const char** api, bool* isFloating)
{
    // Both outputs are needed: if either is null, neither is written.
    if (api == nullptr || isFloating == nullptr)
        return false;

    *api = EditorView::windowApi();
    *isFloating = false;
    return true;
}

bool create (const clap_plugin_t* p, const char* api, bool isFloating)
{
    // A floating window or another window API is refused before an editor is built.
    return EditorView::isApiSupported (api, isFloating) && TarnixClapPlugin::from (p)->createEditor();
}

void destroy (const clap_plugin_t* p) { TarnixClapPlugin::from (p)->destroyEditor(); }

bool setScale (const clap_plugin_t* p, double scale)
{
    auto* view = TarnixClapPlugin::from (p)->editorView();
    // The null test must stay first: && stops there, so a call before create returns false and
    // does not reach through a null view.
    return view != nullptr && view->setScale (scale);
}

bool getSize (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
{
    auto* view = TarnixClapPlugin::from (p)->editorView();
    return view != nullptr && width != nullptr && height != nullptr && view->getSize (*width, *height);
}

// An open editor is resizable; its limits come in later, through adjustSize and setSize.
bool canResize (const clap_plugin_t* p) { return TarnixClapPlugin::from (p)->editorView() != nullptr; }

bool resizeHints (const clap_plugin_t* p, clap_gui_resize_hints_t* hints)
{
    auto* view = TarnixClapPlugin::from (p)->editorView();
    return view != nullptr && hints != nullptr && view->resizeHints (*hints);
}

bool adjustSize (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
{
    auto* view = TarnixClapPlugin::from (p)->editorView();
    // Both values go in and out: the host's proposal is read, then replaced by the size the
    // editor's constrainer allows.
    return view != nullptr && width != nullptr && height != nullptr && view->adjustSize (*width, *height);
}

bool setSize (const clap_plugin_t* p, uint32_t width, uint32_t height)
{
    auto* view = TarnixClapPlugin::from (p)->editorView();
    // False does not always mean nothing happened: EditorView applies the constrained size and
    // returns true only if that equals the size asked for.
    return view != nullptr && view->setSize (width, height);
}

bool setParent (const clap_plugin_t* p, const clap_window_t* window)
{
    auto* view = TarnixClapPlugin::from (p)->editorView();
    return view != nullptr && window != nullptr && view->setParent (*window);
}

// No floating window.
bool setTransient (const clap_plugin_t*, const clap_window_t*) { return false; }
void suggestTitle (const clap_plugin_t*, const char*) {}

bool show (const clap_plugin_t* p)
{
    auto* view = TarnixClapPlugin::from (p)->editorView();
    return view != nullptr && view->show();
}

bool hide (const clap_plugin_t* p)
{
    auto* view = TarnixClapPlugin::from (p)->editorView();
    return view != nullptr && view->hide();
}

// Filled by position, so the order must follow clap_plugin_gui_t. show and hide have the same
// signature, and swapping them would still compile.
const clap_plugin_gui_t gui = { isApiSupported, preferredApi, create, destroy, setScale, getSize, canResize, resizeHints,
                                adjustSize, setSize, setParent, setTransient, suggestTitle, show, hide };

#ifndef _WIN32
void onTimer (const clap_plugin_t* p, clap_id id)
{
    // A tick without an open editor does nothing, and the view itself ignores ids other than its
    // own timer's.
    if (auto* view = TarnixClapPlugin::from (p)->editorView())
        view->onTimer (id);
}

const clap_plugin_timer_support_t timerSupport = { onTimer };
#endif
} // namespace

const clap_plugin_gui_t& guiExtension() noexcept { return gui; }
#ifndef _WIN32
const clap_plugin_timer_support_t& timerSupportExtension() noexcept { return timerSupport; }
#endif
} // namespace tarnix::clap
