/*
 * Logs draw requests instead of carrying them out, taking the place of g_painter from construction
 * to destruction. Log entries all pass through record(), which copies the clip rect, opacity,
 * colour and transform depth of that moment; textured draws go through recordTextured() first,
 * which also keeps their values. Methods that change this state do so before logging, so their
 * entry shows the new state. Nested instances must be destroyed in reverse order for g_painter to
 * be put back correctly.
 */
#include "recordingpainter.h"

#include <framework/stdext/format.h>

#include <algorithm>

std::string describeRect(const Rect& rect)
{
    return stdext::format("%d,%d %dx%d", rect.x(), rect.y(), rect.width(), rect.height());
}

RecordingPainter::RecordingPainter() : m_previous(g_painter)
{
    g_painter = this;
}

RecordingPainter::~RecordingPainter()
{
    // Not necessarily the painter found at construction, since setPrevious() may have replaced it.
    g_painter = m_previous;
}

// Clears only the recordings. Drawing state, saved states and transform depth stay, so a call
// between a save and its restore is fine.
void RecordingPainter::reset()
{
    m_calls.clear();
    texturedRects.clear();
    filledRects.clear();
}

void RecordingPainter::record(const std::string& name, const std::string& arguments)
{
    m_calls.push_back({name, arguments, m_clipRect, m_opacity, m_color, m_transformDepth});
}

void RecordingPainter::saveState()
{
    // The transform depth is not saved; only push and pop change it.
    m_savedStates.push_back({m_clipRect, m_opacity, m_color});
    record("saveState", "");
}

void RecordingPainter::saveAndResetState()
{
    m_savedStates.push_back({m_clipRect, m_opacity, m_color});
    m_clipRect = Rect();
    m_opacity = 1.0f;
    m_color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    record("saveAndResetState", "");
}

void RecordingPainter::restoreSavedState()
{
    // With nothing saved the state stays as it is, but the call is still logged.
    if (!m_savedStates.empty()) {
        m_clipRect = m_savedStates.back().clipRect;
        m_opacity = m_savedStates.back().opacity;
        m_color = m_savedStates.back().color;
        m_savedStates.pop_back();
    }
    record("restoreSavedState", "");
}

void RecordingPainter::drawTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    recordTextured("drawTexturedRect", dest, texture, src);
}

void RecordingPainter::drawUpsideDownTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    recordTextured("drawUpsideDownTexturedRect", dest, texture, src);
}

void RecordingPainter::drawTransposedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    recordTextured("drawTransposedTexturedRect", dest, texture, src);
}

void RecordingPainter::drawRepeatedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    recordTextured("drawRepeatedTexturedRect", dest, texture, src);
}

// The log line holds only dest, so draws that differ in src or texture can be told apart only
// through texturedRects.
void RecordingPainter::recordTextured(const char* name, const Rect& dest, const TexturePtr& texture, const Rect& src)
{
    texturedRects.push_back({dest, texture, src, m_color});
    record(name, describeRect(dest));
}

void RecordingPainter::drawFilledRect(const Rect& dest)
{
    filledRects.push_back(dest);
    record("drawFilledRect", describeRect(dest));
}

void RecordingPainter::drawBoundingRect(const Rect& dest, int innerLineWidth)
{
    record("drawBoundingRect", describeRect(dest) + stdext::format(" width=%d", innerLineWidth));
}

void RecordingPainter::setClipRect(const Rect& clipRect)
{
    m_clipRect = clipRect;
    record("setClipRect", clipRect.isValid() ? describeRect(clipRect) : "none");
}

void RecordingPainter::scale(float x, float y)
{
    record("scale", stdext::format("%g,%g", x, y));
}

void RecordingPainter::translate(float x, float y)
{
    record("translate", stdext::format("%g,%g", x, y));
}

void RecordingPainter::rotateAround(float x, float y, float angle)
{
    // Four decimals keep the text stable for comparison: 1.5707963 is logged as 1.5708.
    record("rotateAround", stdext::format("%g,%g %.4f", x, y, angle));
}

void RecordingPainter::rotate(float angle)
{
    record("rotate", stdext::format("%.4f", angle));
}

void RecordingPainter::pushTransformMatrix()
{
    // Changed before logging, so a push from depth 0 is logged with 1 and its matching pop with 0.
    ++m_transformDepth;
    record("pushTransformMatrix", "");
}

void RecordingPainter::popTransformMatrix()
{
    --m_transformDepth;
    record("popTransformMatrix", "");
}

std::vector<std::string> RecordingPainter::lines(const std::string& name) const
{
    std::vector<std::string> out;
    for (const Call& call : m_calls) {
        // Calls without arguments get no trailing space: "saveState", but "translate 3,4".
        if (name.empty() || call.name == name)
            out.push_back(call.arguments.empty() ? call.name : call.name + " " + call.arguments);
    }
    return out;
}

// Unlike in lines(), an empty name is no wildcard here and gives 0.
std::size_t RecordingPainter::count(const std::string& name) const
{
    return std::count_if(m_calls.begin(), m_calls.end(), [&](const Call& call) { return call.name == name; });
}
