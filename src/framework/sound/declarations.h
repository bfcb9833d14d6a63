/*
 * Forward declares the sound classes and names counted pointers to them, so that headers can refer
 * to these types without their full definitions; SoundManager and OggSoundFile have no pointer
 * name.
 */
#pragma once

#include <framework/stdext/shared_object.h>

class SoundManager;
class SoundFile;
class OggSoundFile;
class SoundBuffer;
class SoundSource;
class StreamSoundSource;
class CombinedSoundSource;
class SoundChannel;

typedef stdext::shared_object_ptr<SoundFile> SoundFilePtr;
typedef stdext::shared_object_ptr<SoundBuffer> SoundBufferPtr;
typedef stdext::shared_object_ptr<SoundSource> SoundSourcePtr;
typedef stdext::shared_object_ptr<StreamSoundSource> StreamSoundSourcePtr;
typedef stdext::shared_object_ptr<CombinedSoundSource> CombinedSoundSourcePtr;
typedef stdext::shared_object_ptr<SoundChannel> SoundChannelPtr;
