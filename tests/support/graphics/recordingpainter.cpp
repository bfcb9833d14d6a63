#include "recordingpainter.h"

RecordingPainter::RecordingPainter() : m_previous(g_painter)
{
    g_painter = this;
}

RecordingPainter::~RecordingPainter()
{
    g_painter = m_previous;
}
