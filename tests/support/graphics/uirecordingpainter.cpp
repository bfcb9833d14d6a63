/*
 * Keeps a list of painter calls instead of drawing, each with the clip rect, opacity, colour and
 * transform depth of that moment. Methods that change this state do so before they call record, so
 * an entry shows the state after its own call. Save and restore use a separate stack, which does
 * not hold the transform depth. Tests read the list through lines and count.
 */
#include "uirecordingpainter.h"

#include <framework/stdext/format.h>

#include <algorithm>

std::string describeRect(const Rect& rect)
{
    // A rect at 2,3 of width 10 and height 4 gives "2,3 10x4".
    return stdext::format("%d,%d %dx%d", rect.x(), rect.y(), rect.width(), rect.height());
}

void UiRecordingPainter::record(const std::string& name, const std::string& arguments)
{
    m_calls.push_back({name, arguments, m_clipRect, m_opacity, m_color, m_transformDepth});
}

void UiRecordingPainter::saveState()
{
    m_savedStates.push_back({m_clipRect, m_opacity, m_color});
    record("saveState", "");
}

void UiRecordingPainter::saveAndResetState()
{
    m_savedStates.push_back({m_clipRect, m_opacity, m_color});
    // The old state is already on the stack, so a later restore undoes this reset; the entry
    // itself shows opacity 1 and white.
    m_clipRect = Rect();
    m_opacity = 1.0f;
    m_color = Color(1.0f, 1.0f, 1.0f, 1.0f);
    record("saveAndResetState", "");
}

void UiRecordingPainter::restoreSavedState()
{
    // With nothing saved the state stays as it is, yet the call is still recorded.
    if (!m_savedStates.empty()) {
        m_clipRect = m_savedStates.back().clipRect;
        m_opacity = m_savedStates.back().opacity;
        m_color = m_savedStates.back().color;
        m_savedStates.pop_back();
    }
    record("restoreSavedState", "");
}

void UiRecordingPainter::clear(const Color&)
{
    record("clear", "");
}

void UiRecordingPainter::drawTexturedRect(const Rect& dest, const TexturePtr&, const Rect&)
{
    record("drawTexturedRect", describeRect(dest));
}

void UiRecordingPainter::drawUpsideDownTexturedRect(const Rect& dest, const TexturePtr&, const Rect&)
{
    record("drawUpsideDownTexturedRect", describeRect(dest));
}

void UiRecordingPainter::drawTransposedTexturedRect(const Rect& dest, const TexturePtr&, const Rect&)
{
    record("drawTransposedTexturedRect", describeRect(dest));
}

void UiRecordingPainter::drawRepeatedTexturedRect(const Rect& dest, const TexturePtr&, const Rect&)
{
    record("drawRepeatedTexturedRect", describeRect(dest));
}

void UiRecordingPainter::drawFilledRect(const Rect& dest)
{
    record("drawFilledRect", describeRect(dest));
}

void UiRecordingPainter::drawBoundingRect(const Rect& dest, int innerLineWidth)
{
    record("drawBoundingRect", describeRect(dest) + stdext::format(" width=%d", innerLineWidth));
}

void UiRecordingPainter::setClipRect(const Rect& clipRect)
{
    m_clipRect = clipRect;
    // The clip is stored as given, but an invalid rect reads "none" in the arguments.
    record("setClipRect", clipRect.isValid() ? describeRect(clipRect) : "none");
}

void UiRecordingPainter::scale(float x, float y)
{
    record("scale", stdext::format("%g,%g", x, y));
}

void UiRecordingPainter::translate(float x, float y)
{
    record("translate", stdext::format("%g,%g", x, y));
}

void UiRecordingPainter::rotateAround(float x, float y, float angle)
{
    record("rotateAround", stdext::format("%g,%g %.4f", x, y, angle));
}

void UiRecordingPainter::rotate(float angle)
{
    record("rotate", stdext::format("%.4f", angle));
}

void UiRecordingPainter::pushTransformMatrix()
{
    // From depth 0, a push is recorded at depth 1 and its pop at depth 0; the matrices themselves
    // are not tracked.
    ++m_transformDepth;
    record("pushTransformMatrix", "");
}

void UiRecordingPainter::popTransformMatrix()
{
    --m_transformDepth;
    record("popTransformMatrix", "");
}

std::vector<std::string> UiRecordingPainter::lines(const std::string& name) const
{
    std::vector<std::string> out;
    for (const Call& call : m_calls) {
        // An empty name selects every call here, whereas count("") gives 0, as no call is recorded
        // without a name.
        if (name.empty() || call.name == name)
            out.push_back(call.arguments.empty() ? call.name : call.name + " " + call.arguments);
    }
    return out;
}

std::size_t UiRecordingPainter::count(const std::string& name) const
{
    return std::count_if(m_calls.begin(), m_calls.end(), [&](const Call& call) { return call.name == name; });
}
