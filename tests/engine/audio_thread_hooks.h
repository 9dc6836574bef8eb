#pragma once

// Between the replaced C entry points and the audio thread watch.

#ifdef __cplusplus
extern "C" {
#endif

enum velkin_audio_thread_break {
    velkin_allocation,
    velkin_free,
    velkin_lock,
    velkin_wait,
    velkin_break_kinds
};

// Any thread, from inside the replaced calls; counts only on a thread marked as audio.
void velkin_note_audio_thread_break(enum velkin_audio_thread_break kind);

#ifdef __cplusplus
}
#endif
