/*
 * Registers four kinds of short-lived map things with the script engine, each as a class derived
 * from Thing with a static create that returns a new shared object. Scripts create the object
 * first and then fill it through the setters bound here; the strings are the names scripts call,
 * so changing one breaks its callers.
 */
#include "effectbindings.h"
#include "animatedtext.h"
#include "effect.h"
#include "missile.h"
#include "statictext.h"

#include <framework/luaengine/luabindings.h>

void registerEffectBindings()
{
    // A new effect has id 0 and draws nothing until setId gives it a valid one.
    LuaClass<Effect, Thing>()
        .staticFunction("create", [] { return stdext::make_shared_object<Effect>(); })
        .method("setId", &Effect::setId)
        .method("setAttachedId", &Effect::setAttachedId)
        .method("setOffset", &Effect::setOffset)
        .method("setLoopAnimation", &Effect::setLoopAnimation);

    LuaClass<Missile, Thing>()
        .staticFunction("create", [] { return stdext::make_shared_object<Missile>(); })
        .method("setId", &Missile::setId);

    LuaClass<StaticText, Thing>()
        .staticFunction("create", [] { return stdext::make_shared_object<StaticText>(); })
        .method("addMessage", &StaticText::addMessage)
        .method("setCid", &StaticText::setCid)
        .method("setText", &StaticText::setText)
        .method("setFont", &StaticText::setFont)
        .method("setColor", &StaticText::setColor)
        .method("getColor", &StaticText::getColor);

    LuaClass<AnimatedText, Thing>()
        .staticFunction("create", [] { return stdext::make_shared_object<AnimatedText>(); })
        .method("setColor", &AnimatedText::setColor)
        .method("setText", &AnimatedText::setText)
        .method("setDuration", &AnimatedText::setDuration);
}
