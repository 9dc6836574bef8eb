#pragma once

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace velkin::engine {

// Decoding and resampling pass through buffers that glibc keeps in the arena of the thread
// that made them once they are freed; hand them back to the system. Never on the audio
// thread: it walks every arena.
inline void returnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace velkin::engine
