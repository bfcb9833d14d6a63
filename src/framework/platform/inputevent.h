#pragma once

#include <framework/stdext/fwenums.h>
#include <framework/stdext/types.h>
#include <framework/util/point.h>

#include <string>

// One keyboard or mouse event as the window hands it to the user interface.
// The window keeps a single one and refills it for every event, so the
// modifiers and the pointer position always hold the latest known state.
struct InputEvent
{
    // Starts a new event of that type; the modifiers and the pointer position
    // carry over from the previous one.
    void reset(Fw::InputEventType eventType = Fw::NoInputEvent)
    {
        type = eventType;
        wheelDirection = Fw::MouseNoWheel;
        mouseButton = Fw::MouseNoButton;
        keyCode = Fw::KeyUnknown;
        keyText.clear();
        mouseMoved = Point();
        autoRepeatTicks = 0;
    }

    Fw::InputEventType type = Fw::NoInputEvent;
    Fw::MouseWheelDirection wheelDirection = Fw::MouseNoWheel;
    Fw::MouseButton mouseButton = Fw::MouseNoButton;
    Fw::Key keyCode = Fw::KeyUnknown;
    std::string keyText;
    int keyboardModifiers = 0;
    Point mousePos;
    Point mouseMoved;
    int autoRepeatTicks = 0;
};
