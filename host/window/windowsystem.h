// What the window system can tell that SDL does not.
#pragma once

struct SDL_Window;

namespace tarvo::host {

// True when a window manager looks after `window`'s screen and so carries
// out full-screen requests. Under X11 that is one that announces itself on
// the root window; other window systems always have one.
bool windowManagerRunning(SDL_Window* window);

}  // namespace tarvo::host
