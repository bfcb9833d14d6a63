/*
 * Makes the sound system available to Lua scripts: the one g_sounds object as a singleton with
 * functions, and channels as a class whose methods work on a given object. The strings are the
 * names scripts use, so renaming one breaks its callers.
 */
#include "soundbindings.h"
#include "soundchannel.h"
#include "soundmanager.h"
#include "soundsource.h"
#include "streamsoundsource.h"

#include <framework/luaengine/luabindings.h>

void registerSoundBindings()
{
    // The object is bound by address, so scripts and C++ work on the same state.
    LuaSingleton("g_sounds", &g_sounds)
        .function("preload", &SoundManager::preload)
        .function("play", &SoundManager::play)
        .function("getChannel", &SoundManager::getChannel)
        .function("stopAll", &SoundManager::stopAll)
        .function("enableAudio", &SoundManager::enableAudio)
        // Scripts that call it expect silence, not a second enableAudio.
        .function("disableAudio", [] { g_sounds.setAudioEnabled(false); })
        .function("setAudioEnabled", &SoundManager::setAudioEnabled)
        .function("isAudioEnabled", &SoundManager::isAudioEnabled);

    // Sources reach scripts as results of play; they have no names of their own.
    LuaClass<SoundSource>();
    // Both name SoundSource as their base in the second type and add no methods for scripts.
    LuaClass<CombinedSoundSource, SoundSource>();
    LuaClass<StreamSoundSource, SoundSource>();

    LuaClass<SoundChannel>()
        .method("play", &SoundChannel::play)
        .method("stop", &SoundChannel::stop)
        .method("enqueue", &SoundChannel::enqueue)
        .method("enable", &SoundChannel::enable)
        .method("disable", &SoundChannel::disable)
        .method("setGain", &SoundChannel::setGain)
        .method("getGain", &SoundChannel::getGain)
        .method("setEnabled", &SoundChannel::setEnabled)
        .method("isEnabled", &SoundChannel::isEnabled)
        .method("getId", &SoundChannel::getId);
}
