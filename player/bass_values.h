// The values the module player's C interface takes and gives: devices,
// flag bits and states (the interface itself is player/bassmod.h).
#pragma once

#include <cstdint>

// Devices for BASSMOD_Init: the default sound output, or none (the song
// still runs in real time).
inline constexpr std::int32_t BassDefaultDevice = -1;
inline constexpr std::int32_t BassNoSoundDevice = -2;
// BASSMOD_Init reads no flag bits.
inline constexpr std::int32_t BassInitFlags = 0;

// BASSMOD_MusicLoad flag bits:
//   ramp: volume changes are softened; without it they are immediate and
//   may click.
//   loop: when the song ends it starts again from its restart position,
//   forever; without it the song plays once and the output goes quiet.
// 256, 512 and every other bit are accepted and without effect.
inline constexpr std::int32_t BassMusicRamp = 2;
inline constexpr std::int32_t BassMusicLoop = 4;
inline constexpr std::int32_t BassMusicInert = 256 | 512;

// What BASSMOD_MusicIsActive says of the loaded module.
inline constexpr std::int32_t BassActiveStopped = 0;
inline constexpr std::int32_t BassActivePlaying = 1;
inline constexpr std::int32_t BassActivePaused = 3;
