#include "HostWindow.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <chrono>

namespace tarnix::test::clap
{
namespace
{
const wchar_t* const windowClass = L"TarnixClapTestHostWindow";

// The host's message loop for a while: what is posted to this thread's
// windows (JUCE's messages in the plug-in among them) is delivered.
void runMessageLoop (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;

    while (std::chrono::steady_clock::now() < end)
    {
        MSG message;
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }

        MsgWaitForMultipleObjects (0, nullptr, FALSE, 16, QS_ALLINPUT);
    }
}

void registerClass()
{
    static const bool registered = [] {
        WNDCLASSEXW wc {};
        wc.cbSize = sizeof (wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW (nullptr);
        wc.hCursor = LoadCursor (nullptr, IDC_ARROW);
        wc.hbrBackground = CreateSolidBrush (RGB (0x20, 0x20, 0x20));
        wc.lpszClassName = windowClass;
        return RegisterClassExW (&wc) != 0;
    }();
    juce::ignoreUnused (registered);
}
} // namespace

struct HostWindow::Native
{
    HWND window = nullptr;
};

HostWindow::HostWindow (int width, int height) : native (std::make_unique<Native>())
{
    registerClass();

    // A top-level window of the editor's size in the display's corner, its
    // children clipped from its own painting. No frame: the virtual display
    // has no window manager to draw one, and the client area is the window.
    native->window = CreateWindowExW (0, windowClass, L"CLAP test host", WS_POPUP | WS_CLIPCHILDREN, 0, 0, width, height,
                                      nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);

    if (native->window == nullptr)
        return;

    ShowWindow (native->window, SW_SHOWNOACTIVATE);
    UpdateWindow (native->window);
}

HostWindow::~HostWindow()
{
    if (native->window != nullptr)
        DestroyWindow (native->window);
}

bool HostWindow::isOpen() const noexcept { return native->window != nullptr; }

clap_window_t HostWindow::parent() const noexcept
{
    clap_window_t window {};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = native->window;
    return window;
}

juce::Point<int> HostWindow::embeddedSize() const
{
    RECT area {};
    auto* child = GetWindow (native->window, GW_CHILD);
    if (child == nullptr || ! GetClientRect (child, &area))
        return {};
    return { area.right - area.left, area.bottom - area.top };
}

void HostWindow::click (int x, int y) const
{
    // The editor's own window, a child of ours; the messages carry the
    // position, as Windows sends them for a click there.
    auto* target = GetWindow (native->window, GW_CHILD);
    if (target == nullptr)
        target = native->window;

    PostMessageW (target, WM_MOUSEMOVE, 0, MAKELPARAM (x, y));
    PostMessageW (target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM (x, y));
    PostMessageW (target, WM_LBUTTONUP, 0, MAKELPARAM (x, y));
}

juce::Image HostWindow::capture (int width, int height) const
{
    // Wine's DXGI never reports a vertical blank (WaitForVBlank is a stub),
    // and JUCE on Windows repaints what changed only then: the host redraws
    // its window first, as when it is uncovered, and Wine puts the new
    // pixels on the display while the loop waits.
    RedrawWindow (native->window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    runMessageLoop (std::chrono::milliseconds (100));

    juce::Image image (juce::Image::RGB, width, height, true);
    POINT origin { 0, 0 };
    ClientToScreen (native->window, &origin);

    auto* screen = GetDC (nullptr);
    auto* memory = CreateCompatibleDC (screen);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    auto* bitmap = CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);

    if (bitmap != nullptr && bits != nullptr)
    {
        auto* old = SelectObject (memory, bitmap);
        BitBlt (memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
        GdiFlush();

        const auto* pixels = static_cast<const juce::uint32*> (bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour (pixels[y * width + x] | 0xff000000u));

        SelectObject (memory, old);
        DeleteObject (bitmap);
    }

    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return image;
}

// JUCE's messages in the plug-in are window messages: the host's own loop
// delivers them, with no timer of the host's.
void runHost (HostedPlugin&, int frames)
{
    runMessageLoop (std::chrono::milliseconds (16 * frames));
}
} // namespace tarnix::test::clap
