/*
 * Shows a modal message box with an OK button using Xlib alone. show opens a connection and builds
 * a Dialog, whose constructor picks a font, wraps and measures the text, then creates a window of
 * that size. run then handles events, repainting from the stored lines, until the user confirms or
 * closes the window or it is destroyed. Teardown goes backwards: dialog, error trap, connection.
 */
#include "x11messagebox.h"
#include "x11errortrap.h"

#include <framework/stdext/string.h>

#include <algorithm>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

namespace X11MessageBox {

namespace {

// Sizes are in pixels. MaxTextWidth limits the wrapped lines only; the margins are added outside
// it.
constexpr int Margin = 16;
constexpr int MaxTextWidth = 600;
constexpr int ButtonWidth = 80;
constexpr int ButtonHeight = 26;
// Bounds the time spent wrapping, as each word added measures the whole line again.
constexpr std::size_t MaxTextBytes = 64 * 1024;

// Splits at line ends and wraps each line at blanks so that no line is wider
// than maxWidth; a word wider than that is broken where it must be.
std::vector<std::string> wrapText(XFontStruct* font, const std::string& text, int maxWidth)
{
    auto width = [font](const std::string& s) { return XTextWidth(font, s.data(), static_cast<int>(s.size())); };
    std::vector<std::string> lines;
    for (const std::string& paragraph : stdext::split(text, "\n")) {
        std::string line;
        std::size_t pos = 0;
        // The <= gives an empty paragraph one pass with an empty word, so it still yields a blank
        // line.
        while (pos <= paragraph.size()) {
            std::size_t end = paragraph.find(' ', pos);
            if (end == std::string::npos)
                end = paragraph.size();
            std::string word = paragraph.substr(pos, end - pos);
            // Blanks inside a line survive, as a double blank adds an empty word. Leading blanks
            // are lost, because an empty line takes the next word without a separator.
            std::string candidate = line.empty() ? word : line + " " + word;
            if (width(candidate) <= maxWidth) {
                line = std::move(candidate);
            } else {
                // The word does not fit behind the current line, so that line is finished and the
                // word starts a new one.
                if (!line.empty())
                    lines.push_back(line);
                line.clear();
                // A single byte is kept even if it is wider than maxWidth, which ends the loop.
                while (word.size() > 1 && width(word) > maxWidth) {
                    // Widths add up glyph by glyph, so the longest prefix that
                    // fits is found in one pass; at least one byte moves on.
                    std::size_t fit = 0;
                    // With 6-pixel glyphs and a limit of 600, used is 600 after 100 bytes and the
                    // next makes 606, so fit stays at 100. A word of 250 bytes gives two lines of
                    // 100 and leaves 50.
                    for (int used = 0; fit < word.size(); ++fit) {
                        used += XTextWidth(font, &word[fit], 1);
                        if (used > maxWidth)
                            break;
                    }
                    // Without this a first glyph wider than the limit would give fit 0, and the
                    // loop would never shorten the word.
                    fit = std::max<std::size_t>(fit, 1);
                    lines.push_back(word.substr(0, fit));
                    word.erase(0, fit);
                }
                // The remainder stays open, so the following words can join it.
                line = word;
            }
            pos = end + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

// Owns the window, graphics context and font on a borrowed connection, which must outlive it. The
// constructor's order matters: layout needs the font, and create needs the size from layout.
class Dialog
{
public:
    Dialog(Display* display, const std::string& title, const std::string& text) : m_display(display)
    {
        m_screen = DefaultScreen(display);
        // Falls back from a Latin-1 font to the "fixed" alias and last to the font of the default
        // graphics context, which needs no font to be loaded by name.
        m_font = XLoadQueryFont(display, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1");
        if (!m_font)
            m_font = XLoadQueryFont(display, "fixed");
        if (!m_font) {
            m_font = XQueryFont(display, XGContextFromGC(DefaultGC(display, m_screen)));
            m_fontIsServerDefault = true;
        }
        // Only what fits on a screen can be shown anyway.
        layout(text.substr(0, MaxTextBytes));
        create(title);
    }

    ~Dialog()
    {
        if (m_gc)
            XFreeGC(m_display, m_gc);
        // run clears m_window when the window was destroyed from outside, so it is not destroyed
        // twice.
        if (m_window)
            XDestroyWindow(m_display, m_window);
        if (m_font) {
            // XQueryFont opened no font here, so XFreeFont, which also closes one, is kept for the
            // loaded fonts.
            if (m_fontIsServerDefault)
                XFreeFontInfo(nullptr, m_font, 0);
            else
                XFreeFont(m_display, m_font);
        }
        XFlush(m_display);
    }

    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Blocks the calling thread until the dialog is done.
    void run()
    {
        bool done = false;
        while (!done) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.xany.window != m_window)
                continue;
            switch (event.type) {
            case Expose:
                // The count tells how many Expose events still follow; drawing at 0 repaints once
                // for the whole series.
                if (event.xexpose.count == 0)
                    draw();
                break;
            case KeyPress: {
                // Index 0 is the unshifted keysym, so Shift or Caps Lock does not change which
                // keys close the box.
                const KeySym key = XLookupKeysym(&event.xkey, 0);
                done = key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space;
                break;
            }
            case ButtonPress:
                if (event.xbutton.button == Button1) {
                    m_pressed = onButton(event.xbutton.x, event.xbutton.y);
                    draw();
                }
                break;
            case ButtonRelease:
                if (event.xbutton.button == Button1) {
                    // Press and release must both hit the button. Dragging off it before letting
                    // go cancels the click.
                    done = m_pressed && onButton(event.xbutton.x, event.xbutton.y);
                    m_pressed = false;
                    draw();
                }
                break;
            case ClientMessage:
                // The window manager's close request arrives as a message whose first value is the
                // WM_DELETE_WINDOW atom.
                done = event.xclient.format == 32 && static_cast<Atom>(event.xclient.data.l[0]) == m_deleteWindow;
                break;
            case DestroyNotify:
                m_window = 0; // destroyed by someone else; nothing left to close
                done = true;
                break;
            default:
                break;
            }
        }
    }

private:
    void layout(const std::string& text)
    {
        // Two pixels of space are added between lines.
        m_lineHeight = m_font->ascent + m_font->descent + 2;
        m_lines = wrapText(m_font, text, MaxTextWidth);
        // A long fatal text (a script traceback, say) must not push the button
        // off the screen; what does not fit is cut.
        const int screenHeight = DisplayHeight(m_display, m_screen);
        // With a height of 1080 and 15-pixel lines this is (1080 - 64 - 26 - 64) / 15 = 61 lines.
        // At least one remains on a very low screen.
        const int maxLines = std::max(1, (screenHeight - 4 * Margin - ButtonHeight - 64) / m_lineHeight);
        // The mark replaces the last line kept, so the count stays at maxLines.
        if (static_cast<int>(m_lines.size()) > maxLines) {
            m_lines.resize(static_cast<std::size_t>(maxLines));
            m_lines.back() = "...";
        }
        int textWidth = 0;
        for (const std::string& line : m_lines)
            textWidth = std::max(textWidth, XTextWidth(m_font, line.data(), static_cast<int>(line.size())));
        // A text 100 pixels wide gives 240 + 32 = 272, which puts the button at (272 - 80) / 2 =
        // 96.
        m_width = std::max({textWidth, ButtonWidth, 240}) + 2 * Margin;
        // Margins lie above the text, between text and button, and below the button. Two 15-pixel
        // lines give 16 + 30 + 16 + 26 + 16 = 104, with the button at 62.
        m_height = Margin + static_cast<int>(m_lines.size()) * m_lineHeight + Margin + ButtonHeight + Margin;
        m_buttonX = (m_width - ButtonWidth) / 2;
        m_buttonY = m_height - Margin - ButtonHeight;
    }

    void create(const std::string& title)
    {
        const Window root = RootWindow(m_display, m_screen);
        // Centred, but never starting left of or above the screen when the box is larger than it.
        const int x = std::max(0, (DisplayWidth(m_display, m_screen) - m_width) / 2);
        const int y = std::max(0, (DisplayHeight(m_display, m_screen) - m_height) / 2);
        m_window =
            XCreateSimpleWindow(m_display, root, x, y, static_cast<unsigned>(m_width), static_cast<unsigned>(m_height),
                                1, BlackPixel(m_display, m_screen), WhitePixel(m_display, m_screen));

        // WM_NAME is Latin-1 by definition; _NET_WM_NAME carries the same in UTF-8.
        XStoreName(m_display, m_window, title.c_str());
        const std::string utf8Title = stdext::latin1_to_utf8(title);
        XChangeProperty(m_display, m_window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8Title.data()), static_cast<int>(utf8Title.size()));

        // The struct wants non-const pointers, but XSetClassHint only reads the strings.
        XClassHint classHint{const_cast<char*>("messagebox"), const_cast<char*>("MessageBox")};
        XSetClassHint(m_display, m_window, &classHint);

        XSizeHints* sizeHints = XAllocSizeHints();
        if (sizeHints) {
            sizeHints->flags = PPosition | PMinSize | PMaxSize;
            sizeHints->x = x;
            sizeHints->y = y;
            // Equal minimum and maximum ask the window manager for a fixed size, as the layout is
            // computed only once.
            sizeHints->min_width = sizeHints->max_width = m_width;
            sizeHints->min_height = sizeHints->max_height = m_height;
            XSetWMNormalHints(m_display, m_window, sizeHints);
            XFree(sizeHints);
        }

        const Atom dialogType = atom("_NET_WM_WINDOW_TYPE_DIALOG");
        XChangeProperty(m_display, m_window, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&dialogType), 1);
        // Above a full-screen game window, or the user would never see it.
        const Atom above = atom("_NET_WM_STATE_ABOVE");
        // Set before the window is mapped, because window managers read the initial state at that
        // moment.
        XChangeProperty(m_display, m_window, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&above), 1);
        // Xlib reads format 32 data as an array of long, even where long has 64 bits, so the pid
        // is widened first. Atom is already that wide.
        const long pid = static_cast<long>(getpid());
        XChangeProperty(m_display, m_window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);

        m_deleteWindow = atom("WM_DELETE_WINDOW");
        // Without this protocol a window manager may cut the connection on close, and Xlib would
        // then end the process.
        XSetWMProtocols(m_display, m_window, &m_deleteWindow, 1);

        // Selected before mapping, or the first Expose could be missed and the box stay empty.
        // StructureNotifyMask brings the DestroyNotify that run relies on.
        XSelectInput(m_display, m_window,
                     ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
        m_gc = XCreateGC(m_display, m_window, 0, nullptr);
        // The server's default font is already the new context's font; its
        // description names the context, not a font that could be set.
        if (!m_fontIsServerDefault)
            XSetFont(m_display, m_gc, m_font->fid);
        XMapRaised(m_display, m_window);
        XFlush(m_display);
    }

    // False makes the server create a name it does not know yet, so the result can be used
    // directly.
    Atom atom(const char* name) { return XInternAtom(m_display, name, False); }

    bool onButton(int x, int y) const
    {
        // The right and lower edges are exclusive: a button at x 96 covers 96 to 175.
        return x >= m_buttonX && x < m_buttonX + ButtonWidth && y >= m_buttonY && y < m_buttonY + ButtonHeight;
    }

    // Repaints everything from the stored lines and m_pressed, so it can be called at any time
    // after create.
    void draw()
    {
        const unsigned long black = BlackPixel(m_display, m_screen);
        const unsigned long white = WhitePixel(m_display, m_screen);
        XSetForeground(m_display, m_gc, white);
        XFillRectangle(m_display, m_window, m_gc, 0, 0, static_cast<unsigned>(m_width),
                       static_cast<unsigned>(m_height));
        XSetForeground(m_display, m_gc, black);
        // XDrawString takes the baseline, not the top: with an ascent of 11 the first line is
        // drawn at 16 + 11 = 27.
        int baseline = Margin + m_font->ascent;
        for (const std::string& line : m_lines) {
            XDrawString(m_display, m_window, m_gc, Margin, baseline, line.data(), static_cast<int>(line.size()));
            baseline += m_lineHeight;
        }

        // XDrawRectangle covers one pixel more than the size given, so 79 by 25 outlines the same
        // 80 by 26 area that the filled form covers.
        if (m_pressed)
            XFillRectangle(m_display, m_window, m_gc, m_buttonX, m_buttonY, ButtonWidth, ButtonHeight);
        else
            XDrawRectangle(m_display, m_window, m_gc, m_buttonX, m_buttonY, ButtonWidth - 1, ButtonHeight - 1);
        static const char ok[] = "OK";
        const int okWidth = XTextWidth(m_font, ok, 2);
        XSetForeground(m_display, m_gc, m_pressed ? white : black);
        // Centres the label by its ascent and descent: for 11 and 2 the baseline lies (26 + 11 -
        // 2) / 2 = 17 below the button's top.
        XDrawString(m_display, m_window, m_gc, m_buttonX + (ButtonWidth - okWidth) / 2,
                    m_buttonY + (ButtonHeight + m_font->ascent - m_font->descent) / 2, ok, 2);
        XFlush(m_display);
    }

    Display* m_display;
    int m_screen = 0;
    XFontStruct* m_font = nullptr;
    bool m_fontIsServerDefault = false;
    Window m_window = 0;
    GC m_gc = nullptr;
    Atom m_deleteWindow = None;
    std::vector<std::string> m_lines;
    int m_lineHeight = 0;
    int m_width = 0;
    int m_height = 0;
    int m_buttonX = 0;
    int m_buttonY = 0;
    // True from a press on the button until release; it inverts the button's colours.
    bool m_pressed = false;
};

} // namespace

// Returns only after the dialog has closed. False means that no display could be opened and
// nothing was shown.
bool show(const std::string& title, const std::string& text)
{
    // A connection of its own: this may run on any thread (a fatal line comes
    // from wherever it was logged), and no other code shares the connection.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    {
        // Someone may destroy the dialog while it still draws: that ends the
        // dialog, not the program.
        X11ErrorTrap trap(display);
        // Declared after the trap, so it is destroyed first and errors of its last requests are
        // still caught. The block ends before XCloseDisplay because both destructors use the
        // connection.
        Dialog dialog(display, title, text);
        dialog.run();
    }
    XCloseDisplay(display);
    return true;
}

} // namespace X11MessageBox
