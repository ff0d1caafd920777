/*
 * Asks the X server whether a window manager has announced itself on the root window; with another
 * video driver, or when no display can be opened, the answer is true.
 */
#include "platform/render/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace ink {

bool windowManagerGrantsFullscreen(const char* videoDriver) {
    if (!videoDriver || std::strcmp(videoDriver, "x11") != 0) return true;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return true;
    // Every window manager that does full screen announces itself on the root window.
    bool present = false;
    // The True argument means look up without creating: None says no client has named this atom
    // yet, so no manager has announced itself.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                               &format, &count, &after, &data) == Success &&
            data) {
            present = count > 0;
            XFree(data);
        }
    }
    XCloseDisplay(display);
    return present;
}

}  // namespace ink
