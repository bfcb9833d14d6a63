// The start-up benchmark's peer: the least a program does to reach the same
// first frame as kestrune. It opens the same GLX window (1280 x 1024, the
// same frame-buffer configuration), the default OpenAL device with a context,
// and a LuaJIT state with the standard libraries, clears and swaps once, then
// prints "first frame" and waits for SIGINT or SIGTERM.
#include <AL/alc.h>
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <lua.hpp>

#include <csignal>
#include <cstdio>
#include <unistd.h>

// Start-up runs in a fixed order: signal mask, Lua state, window with its GL context, sound, then
// the frame. A missing display or frame-buffer configuration ends the program with 1 before
// anything is printed to stdout, while missing sound does not stop it. Teardown begins only once a
// signal has been taken.
int main()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked signals stay pending, so one that arrives during start-up is held for sigwait
    // instead of killing the process before teardown. Threads that libraries start later inherit
    // this mask, which is why it is set first.
    sigprocmask(SIG_BLOCK, &signals, nullptr);

    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    // Name and value pairs, ended by None. The colour and alpha sizes are minimums, while 0 for
    // depth and stencil prefers configurations with the smallest such buffers.
    const int attributes[] = {GLX_X_RENDERABLE,
                              True,
                              GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_X_VISUAL_TYPE,
                              GLX_TRUE_COLOR,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_ALPHA_SIZE,
                              8,
                              GLX_DOUBLEBUFFER,
                              True,
                              GLX_DEPTH_SIZE,
                              0,
                              GLX_STENCIL_SIZE,
                              0,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
    if (!configs || count == 0) {
        std::fprintf(stderr, "no frame-buffer configuration\n");
        return 1;
    }
    const GLXFBConfig config = configs[0];
    // Only the array is freed; the configuration copied from it is a handle that stays valid.
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    const Window root = RootWindow(display, screen);
    XSetWindowAttributes window{};
    // The colormap must be made for the same visual as the window, or creating the window fails
    // with BadMatch.
    window.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    window.event_mask = StructureNotifyMask | KeyPressMask | ButtonPressMask | PointerMotionMask;
    const Window handle = XCreateWindow(display, root, 0, 0, 1280, 1024, 0, visual->depth, InputOutput, visual->visual,
                                        CWColormap | CWEventMask, &window);
    XFree(visual);
    XStoreName(display, handle, "minimal client");
    GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    glXMakeContextCurrent(display, handle, handle, context);

    ALCdevice* device = alcOpenDevice(nullptr);
    // Without a device the sound context stays null, and the steps below that need either one are
    // skipped.
    ALCcontext* sound = device ? alcCreateContext(device, nullptr) : nullptr;
    if (sound)
        alcMakeContextCurrent(sound);

    XMapWindow(display, handle);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glXSwapBuffers(display, handle);
    std::printf("first frame\n");
    // Stdout is usually buffered when it is a pipe, so without the flush a waiting reader would
    // not see the line until exit.
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);

    if (sound) {
        // The context is released before it is destroyed, and destroyed before its device closes,
        // because a device that still has contexts refuses to close.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(sound);
    }
    if (device)
        alcCloseDevice(device);
    glXMakeContextCurrent(display, None, None, nullptr);
    glXDestroyContext(display, context);
    XDestroyWindow(display, handle);
    XCloseDisplay(display);
    lua_close(lua);
    return 0;
}
