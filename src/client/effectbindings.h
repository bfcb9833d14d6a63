#pragma once

// Effect, Missile, AnimatedText and StaticText for scripts.
void registerEffectBindings();
