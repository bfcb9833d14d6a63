// The text of a widget: set, optionally rich (brace blocks with their own
// colour and font), wrapped to the widget's width, sized to fit, and drawn
// from glyph quads cached for the rect they were built for.
#include "uimanager.h"
#include "uitranslator.h"
#include "uiwidget.h"
#include "uiwidgetscript.h"

#include <framework/graphics/fontmanager.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>
#include <framework/qzml/qzmlnode.h>
#include <framework/stdext/cast.h>
#include <framework/stdext/string.h>

#include <algorithm>

namespace {

// The font a run is drawn in: a TrueType face at a size, or a bitmap font.
struct RunFont
{
    // widgetFont and runFontOf fill in either bitmap or ttf, and the methods ask ttf first. With
    // both null the font measures 0, has no texture and lays out no glyphs, so callers need no
    // null check.
    BitmapFontPtr bitmap;
    TtfFontPtr ttf;
    // Read only together with ttf; a bitmap font brings its own height.
    int size = 0;

    int height() const
    {
        // The requested size stands in for the height; nothing is measured.
        if (ttf)
            return size;
        return bitmap ? bitmap->getGlyphHeight() : 0;
    }
    int width(const std::string& text) const
    {
        if (ttf)
            return ttf->calculateTextRectSize(text, size).width();
        return bitmap ? bitmap->calculateTextRectSize(text).width() : 0;
    }
    TexturePtr texture() const
    {
        if (ttf)
            return ttf->getTexture(size);
        return bitmap ? bitmap->getTexture() : nullptr;
    }
    void glyphs(std::vector<Rect>& dest, std::vector<Rect>& src, const std::string& text, const Rect& rect,
                Fw::AlignmentFlag align) const
    {
        // Callers reuse the same two vectors from run to run, so without a font they must come
        // back empty rather than hold the previous run's glyphs.
        dest.clear();
        src.clear();
        if (ttf)
            ttf->calculateDrawTextCoords(dest, src, text, rect, size, align);
        else if (bitmap)
            bitmap->fillTextCoords(dest, src, text, rect, align);
    }
};

// The text is left out on purpose: wrapRichText uses this to decide whether a word can join the
// piece before it.
bool sameStyle(const RichTextRun& a, const RichTextRun& b)
{
    return a.font == b.font && a.color == b.color && a.ttf == b.ttf && a.size == b.size;
}

// The newline is not a blank here, because wrapRichText splits at newlines first and gives them
// their own meaning.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string trimmed(std::string text)
{
    stdext::trim(text);
    return text;
}

// One brace block: leading attributes, then text, or a mouse-button glyph.
RichTextRun parseBlock(const std::string& block)
{
    // Items are read as attributes until the first one that is not, and from there on as text.
    // "#ff0000, font=x, Hello, world" gives a colour, a font name and the text "Hello, world".
    RichTextRun run;
    const std::vector<std::string> items = stdext::split(block, ",");
    std::vector<std::string> textItems;
    // Goes one way: once text has begun, a later "a=b" is shown as text.
    bool inText = false;
    for (const std::string& item : items) {
        const std::string test = trimmed(item);
        if (!inText) {
            if (!test.empty() && test[0] == '#') {
                std::string lower = test;
                stdext::tolower(lower);
                // A "#" item that is no colour falls through and starts the text.
                if (stdext::cast(lower, run.color))
                    continue;
            } else if (const std::size_t eq = test.find('='); eq != std::string::npos) {
                // The first "=" separates key and value. Any item with one is consumed here, even
                // when its key is unknown, and so does not appear in the text.
                std::string key = trimmed(test.substr(0, eq));
                const std::string value = trimmed(test.substr(eq + 1));
                stdext::tolower(key);
                if (key == "color") {
                    // Parsed into a temporary, so a value that fails to parse leaves the run's
                    // earlier colour in place.
                    Color color;
                    if (!stdext::cast(value, color))
                        color = run.color;
                    run.color = color;
                } else if (key == "font") {
                    // Both font keys write the same field, so the last one given decides the name
                    // and the kind together.
                    run.font = value;
                    run.ttf = false;
                } else if (key == "font-ttf") {
                    run.font = value;
                    run.ttf = true;
                } else if (key == "size") {
                    int size = 0;
                    if (stdext::cast(value, size))
                        run.size = size;
                }
                continue;
            }
        }
        inText = true;
        std::string lower = test;
        stdext::tolower(lower);
        const bool left = lower == "leftmousebutton" || lower == "lmb";
        // The whole block becomes one glyph: text collected so far and any font named earlier are
        // dropped, while the colour is kept. The font set here must hold the glyphs at codes 202
        // and 203.
        if (left || lower == "rightmousebutton" || lower == "rmb") {
            run.text = std::string(1, static_cast<char>(left ? 202 : 203));
            run.font = "rajdhani-16px";
            run.ttf = false;
            return run;
        }
        // The untrimmed item is kept, so spaces after inner commas survive when the pieces are
        // joined again; only the outer ends are trimmed.
        textItems.push_back(item);
    }
    std::string joined;
    for (std::size_t i = 0; i < textItems.size(); ++i)
        joined += (i ? "," : "") + textItems[i];
    run.text = trimmed(joined);
    return run;
}

// "Hi {#ff0000, Bob}!" gives the runs "Hi ", "Bob" and "!". Without a closed block the result is
// empty, which setText takes as plain text to keep as it is.
std::vector<RichTextRun> parseRichText(const std::string& text, const Color& plainColor)
{
    std::vector<RichTextRun> runs;
    const auto plain = [&](std::size_t from, std::size_t to) {
        if (to > from) {
            RichTextRun run;
            run.text = text.substr(from, to - from);
            run.color = plainColor;
            run.size = -1;
            runs.push_back(run);
        }
    };
    std::size_t pending = 0;
    bool anyBlock = false;
    for (std::size_t p = 0; p < text.size(); ++p) {
        if (text[p] != '{')
            continue;
        // The first closing brace ends the block, so blocks do not nest; a second "{" before it
        // belongs to the block's content.
        const std::size_t q = text.find('}', p + 1);
        // An unclosed brace ends the scan and stays visible: "{a} {b" gives the runs "a" and "
        // {b".
        if (q == std::string::npos)
            break;
        plain(pending, p);
        runs.push_back(parseBlock(text.substr(p + 1, q - p - 1)));
        anyBlock = true;
        pending = q + 1;
        // The loop's own increment then resumes right after the closing brace.
        p = q;
    }
    if (anyBlock)
        plain(pending, text.size());
    return runs;
}

} // namespace

void UIWidget::parseTextStyle(const QZMLNodePtr& styleNode)
{
    // Nodes take effect in order, and most setters lay the text out again at once. The "text" node
    // asks for colorizing, so brace blocks work in styles.
    for (const QZMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "text")
            setText(node->value(), false, true);
        else if (tag == "text-align")
            setTextAlign(static_cast<Fw::AlignmentFlag>(translateAlignment(node->value())));
        else if (tag == "text-offset")
            setTextOffset(node->value<Point>());
        else if (tag == "text-wrap")
            setTextWrap(node->value<bool>());
        else if (tag == "text-auto-resize")
            setTextAutoResize(node->value<bool>());
        else if (tag == "text-horizontal-auto-resize")
            setTextHorizontalAutoResize(node->value<bool>());
        else if (tag == "text-vertical-auto-resize")
            setTextVerticalAutoResize(node->value<bool>());
        else if (tag == "text-only-upper-case")
            setTextOnlyUpperCase(node->value<bool>());
        else if (tag == "font")
            setFont(node->value());
        else if (tag == "font-ttf" || tag == "ttf-font")
            setTtfFont(node->value());
        else if (tag == "font-size" || tag == "ttf-font-size")
            setTtfFontSize(node->value<int>());
    }
}

// Takes text that may hold brace blocks and stores only what is visible: m_richRuns keeps the
// styled runs and m_text their joined letters. updateText then derives m_drawText, and the glyphs
// wait until drawText needs them.
void UIWidget::setText(std::string text, bool dontFireLuaCall, bool colorize)
{
    // Done before parsing, so it also reaches the words inside braces; parseBlock lowers attribute
    // keys and "#" colours again.
    if (m_textOnlyUpperCase)
        stdext::toupper(text);

    // Taken before the runs are replaced, because the equal-text case below must know whether
    // colours have just disappeared.
    const bool hadRuns = !m_richRuns.empty();
    if (!colorize && !m_alwaysColorize) {
        m_richRuns.clear();
        m_richLines.clear();
    } else {
        // Plain runs copy m_color as it is at this moment.
        m_richRuns = parseRichText(text, m_color);
        m_richLines.clear();
        if (!m_richRuns.empty()) {
            text.clear();
            for (const RichTextRun& run : m_richRuns)
                text += run.text;
        }
    }

    if (text == m_text) {
        // The same letters in new colours (or without them) still need the
        // wrapped lines and the glyphs rebuilt, or the old colours stay and
        // wrapped coloured text would have no lines to draw.
        if (hadRuns || !m_richRuns.empty())
            updateText();
        return;
    }

    // Kept for the event, which reports both texts. The repaint request sits in onTextChange, so
    // dontFireLuaCall skips that call as well.
    const std::string oldText = m_text;
    m_text = text;
    updateText();
    if (!dontFireLuaCall)
        onTextChange(m_text, oldText);
}

// Takes the bare size of the laid-out text, without the padding and offset that updateText adds.
void UIWidget::resizeToText()
{
    setSize(getTextSize());
}

void UIWidget::setTextAlign(Fw::AlignmentFlag align)
{
    m_textAlign = align;
    updateText();
}

void UIWidget::setTextOffset(const Point& offset)
{
    m_textOffset = offset;
    updateText();
}

void UIWidget::setTextWrap(bool wrap)
{
    m_textWrap = wrap;
    updateText();
}

void UIWidget::setTextAutoResize(bool autoResize)
{
    m_textHorizontalAutoResize = autoResize;
    m_textVerticalAutoResize = autoResize;
    updateText();
}

// Has no effect on a widget that already has a width while wrapping is on: the width is then the
// input of the wrap, not its result.
void UIWidget::setTextHorizontalAutoResize(bool autoResize)
{
    m_textHorizontalAutoResize = autoResize;
    updateText();
}

void UIWidget::setTextVerticalAutoResize(bool autoResize)
{
    m_textVerticalAutoResize = autoResize;
    updateText();
}

void UIWidget::setTextOnlyUpperCase(bool upperCase)
{
    // The stored text goes through setText again so the flag reaches it; Lua hears of it if the
    // letters change.
    m_textOnlyUpperCase = upperCase;
    setText(m_text, false, true);
}

void UIWidget::setFont(const std::string& fontName)
{
    // While a TrueType face is active, it still takes precedence over this font in measuring and
    // drawing.
    m_font = g_fonts.getFont(fontName);
    updateText();
    onFontChange(fontName);
}

void UIWidget::setTtfFont(const std::string& fontName)
{
    if (fontName.empty()) {
        m_useTtfFont = false;
        m_ttfFont = nullptr;
        return;
    }
    m_ttfFont = g_fonts.getTtfFont(fontName);
    // An unknown name leaves m_ttfFont null while m_useTtfFont may still be true from before,
    // which is why users of the face test both.
    if (!m_ttfFont)
        return;
    m_ttfFont->loadGlyphs(m_ttfFontSize);
    m_useTtfFont = true;
    updateText();
    onFontChange(fontName);
}

void UIWidget::setTtfFontSize(int size)
{
    // Remembered even without a face, so a later setTtfFont loads its glyphs at this size.
    m_ttfFontSize = size;
    if (m_useTtfFont && m_ttfFont)
        m_ttfFont->loadGlyphs(size);
    updateText();
}

std::string UIWidget::getFont() const
{
    return m_font ? m_font->getName() : std::string();
}

// Measures m_drawText, so the result is current only after updateText has run. The whole text is
// measured in the widget's font, which is why updateText sums rich runs itself.
Size UIWidget::getTextSize()
{
    if (m_useTtfFont && m_ttfFont)
        return m_ttfFont->calculateTextRectSize(m_drawText, m_ttfFontSize);
    return m_font ? m_font->calculateTextRectSize(m_drawText) : Size(0, 0);
}

void UIWidget::onTextChange(const std::string& text, const std::string& oldText)
{
    UIManager::repaint();
    raiseEvent("onTextChange", text, oldText);
}

void UIWidget::onFontChange(const std::string& font)
{
    raiseEvent("onFontChange", font);
}

namespace {

RunFont widgetFont(const BitmapFontPtr& font, const TtfFontPtr& ttf, bool useTtf, int ttfSize)
{
    RunFont result;
    if (useTtf && ttf) {
        result.ttf = ttf;
        result.size = ttfSize;
    } else {
        result.bitmap = font;
    }
    return result;
}

} // namespace

namespace {

// A run without a font name draws in the widget's font; an unknown TrueType
// name falls back to it too.
RunFont runFontOf(const RichTextRun& run, const RunFont& widget, int widgetTtfSize)
{
    // Without a font name, a size given in the block has no effect.
    if (run.font.empty())
        return widget;
    if (run.ttf) {
        RunFont result;
        result.ttf = g_fonts.getTtfFont(run.font);
        if (!result.ttf)
            return widget;
        // A size of 0 or less means the run named none, and the widget's size applies.
        result.size = run.size > 0 ? run.size : widgetTtfSize;
        // Loaded here because a run's face or size can differ from the one the widget has loaded.
        result.ttf->loadGlyphs(result.size);
        return result;
    }
    RunFont result;
    result.bitmap = g_fonts.getFont(run.font);
    return result;
}

} // namespace

// Works in stages: derive m_drawText, and m_richLines when rich text wraps; stop there if the
// widget's size is fixed; otherwise measure and resize. No glyph is placed here, the dirty flag
// merely makes the next drawText do it.
void UIWidget::updateText()
{
    const RunFont font = widgetFont(m_font, m_ttfFont, m_useTtfFont, m_ttfFontSize);
    // Wrapping needs a width to start from, so a widget without a valid rect is measured unwrapped
    // first.
    if (m_textWrap && m_rect.isValid()) {
        // The offset narrows the line, the padding does not: a rect 200 wide with an offset of 5
        // wraps at 195.
        const int width = m_rect.width() - m_textOffset.x;
        if (!m_richRuns.empty())
            wrapRichText(width);
        else if (font.ttf)
            m_drawText = font.ttf->wrapText(m_text, width, font.size);
        else
            m_drawText = m_font ? m_font->wrapText(m_text, width) : m_text;
    } else {
        m_drawText = m_text;
        // An empty m_richLines is what sends buildTextGlyphs down its unwrapped path.
        m_richLines.clear();
    }

    if (m_rect.isValid() && !m_textHorizontalAutoResize && !m_textVerticalAutoResize) {
        m_textGlyphsDirty = true;
        return;
    }

    Size textSize;
    if (m_richRuns.empty()) {
        textSize = getTextSize();
    } else if (m_textWrap) {
        // Two pixels on top, then the tallest piece plus two for every line: two lines of 16 give
        // 2 + 18 + 18 = 38. buildTextGlyphs advances by the same line height plus two, so the two
        // must change together.
        int height = 2;
        int lineHeight = 0;
        for (const RichTextRun& piece : m_richLines) {
            const int pieceHeight = runFontOf(piece, font, m_ttfFontSize).height();
            for (char c : piece.text) {
                lineHeight = std::max(lineHeight, pieceHeight);
                if (c == '\n') {
                    height += lineHeight + 2;
                    lineHeight = 0;
                }
            }
            lineHeight = std::max(lineHeight, pieceHeight);
        }
        if (!m_richLines.empty())
            height += lineHeight + 2;
        // The width is the one wrapped to, not the longest line.
        textSize = Size(m_rect.width() - m_textOffset.x, height);
    } else {
        // Unwrapped runs stand side by side: 30x16 and 50x20 give 80x20.
        int width = 0, height = 0;
        for (const RichTextRun& run : m_richRuns) {
            const RunFont runFont = runFontOf(run, font, m_ttfFontSize);
            width += runFont.width(run.text);
            height = std::max(height, runFont.height());
        }
        textSize = Size(width, height);
    }

    // An axis changes only if it has no size yet or resizes itself. Text 80 wide with a padding of
    // 4 on both sides and an offset of 2 asks for 90.
    int newWidth = getWidth();
    if (m_rect.width() <= 0 || (m_textHorizontalAutoResize && !m_textWrap))
        newWidth = m_padding.left + m_padding.right + m_textOffset.x + textSize.width();
    int newHeight = getHeight();
    if (m_rect.height() <= 0 || m_textVerticalAutoResize)
        newHeight = textSize.height() + m_padding.top + m_padding.bottom + m_textOffset.y;
    resize(newWidth, newHeight);
    // Needed even if the resize changes nothing, since the text or font may differ within the same
    // rect.
    m_textGlyphsDirty = true;
}

// Fills lines greedily, word by word across the runs. append and newLine write to m_drawText and
// m_richLines alike, so the pieces joined together equal m_drawText; keep any new output inside
// those two helpers.
void UIWidget::wrapRichText(int width)
{
    if (width < 0) {
        m_drawText = m_text;
        m_richLines.clear();
        return;
    }
    const RunFont widget = widgetFont(m_font, m_ttfFont, m_useTtfFont, m_ttfFontSize);
    m_drawText.clear();
    m_richLines.clear();
    int x = 0;
    // Together with x this outlives a single run, so a run continues the line where the previous
    // one stopped. It stays true until a word lands, and blanks met before that are dropped.
    bool lineStart = true;

    for (const RichTextRun& run : m_richRuns) {
        const RunFont font = runFontOf(run, widget, m_ttfFontSize);
        const auto append = [&](const std::string& piece) {
            m_drawText += piece;
            // A piece that ends in a newline is closed, so a piece holds at most one newline, at
            // its end.
            if (!m_richLines.empty() && sameStyle(m_richLines.back(), run) &&
                (m_richLines.back().text.empty() || m_richLines.back().text.back() != '\n')) {
                m_richLines.back().text += piece;
            } else {
                RichTextRun entry = run;
                entry.text = piece;
                m_richLines.push_back(entry);
            }
        };
        const auto newLine = [&]() {
            m_drawText += '\n';
            // The break is attached to the last piece whatever its style. A second break in a row
            // gets a piece of its own, whose font then gives the blank line its height.
            if (!m_richLines.empty() && !m_richLines.back().text.empty() && m_richLines.back().text.back() != '\n')
                m_richLines.back().text += '\n';
            else {
                RichTextRun entry = run;
                entry.text = "\n";
                m_richLines.push_back(entry);
            }
            x = 0;
            lineStart = true;
        };

        const std::string& all = run.text;
        std::size_t start = 0;
        bool firstPiece = true;
        // The "<=" gives a text ending in a newline one last empty piece, so "a\n" still calls
        // newLine. An empty run passes through once and adds nothing.
        while (start <= all.size()) {
            std::size_t end = all.find('\n', start);
            if (end == std::string::npos)
                end = all.size();
            if (!firstPiece)
                newLine();
            firstPiece = false;
            const std::string piece = all.substr(start, end - start);
            std::size_t i = 0;
            while (i < piece.size()) {
                if (isBlank(piece[i])) {
                    // A stretch of blanks, tabs included, shrinks to one space.
                    while (i < piece.size() && isBlank(piece[i]))
                        ++i;
                    if (lineStart)
                        continue;
                    const int spaceWidth = font.width(" ");
                    // The space that does not fit turns into the line break itself, so the next
                    // word starts at the left edge.
                    if (x + spaceWidth > width) {
                        newLine();
                    } else {
                        append(" ");
                        x += spaceWidth;
                    }
                    continue;
                }
                std::size_t wordEnd = i;
                while (wordEnd < piece.size() && !isBlank(piece[wordEnd]))
                    ++wordEnd;
                const std::string word = piece.substr(i, wordEnd - i);
                i = wordEnd;
                const int wordWidth = font.width(word);
                // At x = 60 and a width of 100, a word of 50 moves down. At the start of a line no
                // break is made, as it would only add an empty line.
                if (!lineStart && x + wordWidth > width)
                    newLine();
                if (wordWidth <= width) {
                    append(word);
                    x += wordWidth;
                    lineStart = false;
                    continue;
                }
                // Too long for any line: broken with hyphens.
                std::string chunk;
                // With 10-pixel letters and a width of 45, "abcdefgh" becomes "abc-", "def-" and
                // "gh": "abcd-" would need 50. The last letter is tested without a hyphen because
                // none follows it.
                for (std::size_t c = 0; c < word.size(); ++c) {
                    chunk += word[c];
                    const bool last = c + 1 == word.size();
                    if (font.width(last ? chunk : chunk + "-") <= width)
                        continue;
                    // A single character that does not fit is placed alone, without a hyphen.
                    // Otherwise the code below would put out a bare hyphen with nothing before it.
                    if (chunk.size() == 1) {
                        append(chunk);
                        newLine();
                        chunk.clear();
                        continue;
                    }
                    append(chunk.substr(0, chunk.size() - 1) + "-");
                    newLine();
                    // The character that did not fit opens the next line.
                    chunk = std::string(1, word[c]);
                }
                // The rest of the word leaves its line open, so following words can join it.
                if (!chunk.empty()) {
                    append(chunk);
                    x += font.width(chunk);
                    lineStart = false;
                }
            }
            start = end + 1;
        }
    }

    // One trailing break is removed from both results, or an empty last line would be measured and
    // placed. "a\n\n" keeps its first break.
    if (!m_drawText.empty() && m_drawText.back() == '\n')
        m_drawText.pop_back();
    if (!m_richLines.empty() && !m_richLines.back().text.empty() && m_richLines.back().text.back() == '\n') {
        m_richLines.back().text.pop_back();
        if (m_richLines.back().text.empty())
            m_richLines.pop_back();
    }
}

namespace {

void addGlyphs(CoordsBuffer& coords, const std::vector<Rect>& dest, const std::vector<Rect>& src, int dx, int dy)
{
    // The shorter list sets the limit, so a mismatch between the two cannot read past either end.
    const std::size_t count = std::min(dest.size(), src.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (!dest[i].isValid() || !src[i].isValid())
            continue;
        Rect d = dest[i];
        d.translate(dx, dy);
        coords.addRectTriangles(d, src[i]);
    }
}

// Compares with one exact colour. For a run it means no colour of its own, so the widget's is
// used; a batch that still has it is not drawn.
bool transparent(const Color& color)
{
    return color == Color::alpha;
}

} // namespace

void UIWidget::buildTextGlyphs(const Rect& textRect)
{
    // Cache state is settled before any early return, so text that cannot be laid out is not tried
    // again on each draw.
    m_textCachedRect = textRect;
    m_textGlyphsDirty = false;
    m_glyphBatches.clear();

    const RunFont font = widgetFont(m_font, m_ttfFont, m_useTtfFont, m_ttfFontSize);
    std::vector<Rect> dest, src;
    font.glyphs(dest, src, m_drawText, textRect, m_textAlign);
    // Fewer rects than characters means the layout is incomplete, a missing font included; no
    // batch is made and nothing is drawn until the next rebuild.
    if (dest.size() < m_drawText.size())
        return;

    if (m_richRuns.empty()) {
        // The colour is copied into the batch, so a change of m_color shows only after a rebuild.
        GlyphBatch batch{font.texture(), m_color, {}};
        addGlyphs(batch.coords, dest, src, 0, 0);
        m_glyphBatches.push_back(std::move(batch));
        return;
    }

    const auto batchFor = [this](const RichTextRun& run, const RunFont& runFont) {
        return GlyphBatch{runFont.texture(), transparent(run.color) ? m_color : run.color, {}};
    };

    if (m_richLines.empty()) {
        int shift = 0;
        for (const RichTextRun& run : m_richRuns) {
            const RunFont runFont = runFontOf(run, font, m_ttfFontSize);
            GlyphBatch batch = batchFor(run, runFont);
            // The run is laid out against the full rect and then shifted by the widths before it:
            // runs of 30 and 50 start at 0 and 30.
            runFont.glyphs(dest, src, run.text, textRect, m_textAlign);
            addGlyphs(batch.coords, dest, src, shift, 0);
            m_glyphBatches.push_back(std::move(batch));
            shift = !run.text.empty() && run.text.back() == '\n' ? 0 : shift + runFont.width(run.text);
        }
        return;
    }

    // Wrapped runs: piece by piece from the top-left, every piece of a line
    // resting on the line's bottom.
    struct Placed
    {
        // An index rather than a reference, because adding a batch while the line is still open
        // may move the others.
        std::size_t batch;
        int firstVertex;
        int height;
    };
    std::vector<Placed> line;
    int x = textRect.left();
    int y = textRect.top();
    int lineHeight = 0;
    // Closes a line once its tallest piece is known: next to a piece 24 high, one 16 high moves
    // down by 8. Vertices are pairs of floats, so y is the odd element.
    const auto endLine = [&]() {
        for (const Placed& placed : line) {
            const int down = lineHeight - placed.height;
            if (down == 0)
                continue;
            CoordsBuffer& coords = m_glyphBatches[placed.batch].coords;
            float* vertices = coords.getVertexArray();
            for (int v = placed.firstVertex; v < coords.getVertexCount(); ++v)
                vertices[v * 2 + 1] += static_cast<float>(down);
        }
        line.clear();
        x = textRect.left();
        y += lineHeight + 2;
        lineHeight = 0;
    };
    for (const RichTextRun& entry : m_richLines) {
        const RunFont runFont = runFontOf(entry, font, m_ttfFontSize);
        m_glyphBatches.push_back(batchFor(entry, runFont));
        const std::size_t batchIndex = m_glyphBatches.size() - 1;
        std::size_t start = 0;
        while (start <= entry.text.size()) {
            std::size_t end = entry.text.find('\n', start);
            const bool endsLine = end != std::string::npos;
            if (!endsLine)
                end = entry.text.size();
            const std::string piece = entry.text.substr(start, end - start);
            if (!piece.empty()) {
                const int firstVertex = m_glyphBatches[batchIndex].coords.getVertexCount();
                // The bottom lies far below so height does not limit the piece. Alignment is
                // top-left because x and y already give the position; m_textAlign plays no part in
                // wrapped runs.
                runFont.glyphs(dest, src, piece, Rect(Point(x, y), Point(textRect.right(), y + 9999)),
                               Fw::AlignTopLeft);
                addGlyphs(m_glyphBatches[batchIndex].coords, dest, src, 0, 0);
                line.push_back({batchIndex, firstVertex, runFont.height()});
                x += runFont.width(piece);
            }
            // Outside the check for an empty piece, so a lone newline still gives its line a
            // height.
            lineHeight = std::max(lineHeight, runFont.height());
            if (!endsLine)
                break;
            endLine();
            start = end + 1;
        }
    }
    // The last line usually has no newline to close it, and without this call its smaller pieces
    // would stay at the top.
    endLine();
}

void UIWidget::drawText(const Rect& screenRect)
{
    // A fully transparent widget colour hides the runs that have colours of their own too.
    if (m_drawText.empty() || m_color.aF() == 0.0f)
        return;
    Rect textRect = screenRect;
    textRect.setTopLeft(screenRect.topLeft() + m_textOffset);
    // The offset is already in the rect compared here, so moving either the widget or the offset
    // rebuilds the glyphs.
    if (textRect != m_textCachedRect || m_textGlyphsDirty)
        buildTextGlyphs(textRect);

    for (GlyphBatch& batch : m_glyphBatches) {
        if (!batch.texture || transparent(batch.color) || batch.coords.getVertexCount() == 0)
            continue;
        g_painter->setColor(batch.color);
        g_painter->drawTextureCoords(batch.coords, batch.texture);
    }
}
