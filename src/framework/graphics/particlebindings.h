#pragma once

// The script interface of g_particles and of the effect classes; part of
// registerFrameworkBindings.
void registerParticleBindings();
