#pragma once

// The script interface of g_particles and of the effect classes; the
// application registers it with the other layers' bindings.
void registerParticleBindings();
